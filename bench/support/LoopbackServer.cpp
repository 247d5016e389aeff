/*
 * Serves loopback TCP connections, one detached thread each, and provides the server half of the
 * WebSocket exchange on blocking descriptors. On a connection, ws::accept has to come first and
 * readFrame after it, both with the same `in` string, because bytes read past one message wait
 * there for the next call. textFrame only appends to a buffer; writeAll sends it. Connections
 * share no state here except the process itself, which the thread reading standard input ends.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace lcbench {

int serveLoopback(const std::function<void(int fd)>& serve, int backlog,
                  const std::function<void(const std::string& line)>& onInputLine)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, backlog) != 0)
        return 1;
    // The port was left at 0 for bind, so the kernel chose one; getsockname reads it back for the
    // line printed below.
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::printf("listening %d\n", ntohs(address.sin_port));
    // Standard output to a pipe is fully buffered: without the flush a parent would wait for the
    // port in vain.
    std::fflush(stdout);
    std::thread([onInputLine] {
        std::string line;
        char c;
        while (read(0, &c, 1) > 0) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line == "quit") break;
            if (onInputLine) onInputLine(line);
            line.clear();
        }
        // _exit does not flush stdio, so it is done here. _exit also skips static destructors,
        // which connection threads still running could trip over.
        std::fflush(stdout);
        _exit(0);
    }).detach();
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::thread(serve, fd).detach();
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // write may take fewer bytes than asked, so the loop goes on from `done`. Zero bytes to
        // send count as success.
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

namespace ws {

namespace {

std::string base64(const unsigned char* data, size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        // Missing bytes count as zero and their digits become '='. The single byte 0x4D gives v =
        // 0x4D0000, digits 19 and 16, so "TQ==".
        const unsigned v = (unsigned(data[i]) << 16) | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0) |
                           (i + 2 < size ? unsigned(data[i + 2]) : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < size ? table[(v >> 6) & 63] : '=';
        out += i + 2 < size ? table[v & 63] : '=';
    }
    return out;
}

bool readMore(int fd, std::string& in)
{
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) return false;
    in.append(buffer, size_t(n));
    return true;
}

}  // namespace

bool accept(int fd, std::string& in, std::string* request)
{
    size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos)
        if (in.size() > 65536 || !readMore(fd, in)) return false;
    const std::string head = in.substr(0, end);
    in.erase(0, end + 4);
    const size_t at = head.find("Sec-WebSocket-Key:");
    if (at == std::string::npos) return false;
    // 18 is the length of "Sec-WebSocket-Key:". When this is the last header no line end follows,
    // and substr cuts the oversized count at the end of the head.
    std::string key = head.substr(at + 18, head.find("\r\n", at) - at - 18);
    while (!key.empty() && key.front() == ' ') key.erase(0, 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    const std::string magic = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(magic.data()), magic.size(), digest);
    const std::string answer =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        base64(digest, sizeof(digest)) + "\r\n\r\n";
    if (request) *request = head;
    return writeAll(fd, answer);
}

void textFrame(std::string& out, const std::string& text)
{
    out += char(0x81);
    const size_t n = text.size();
    if (n < 126) {
        out += char(n);
    } else if (n < 65536) {
        // 126 announces a two-byte length, high byte first: 300 bytes of text give 126, 1, 44.
        out += char(126);
        out += char((n >> 8) & 0xFF);
        out += char(n & 0xFF);
    } else {
        out += char(127);
        for (int shift = 56; shift >= 0; shift -= 8) out += char((uint64_t(n) >> shift) & 0xFF);
    }
    out += text;
}

bool readFrame(int fd, std::string& in, std::string& text, int& opcode)
{
    for (;;) {
        if (in.size() >= 2) {
            size_t length = uint8_t(in[1]) & 0x7F;
            size_t head = 2;
            if (length == 126) head = 4;
            if (length == 127) head = 10;
            if (in.size() >= head + 4) {
                if (length == 126) {
                    length = (size_t(uint8_t(in[2])) << 8) | uint8_t(in[3]);
                } else if (length == 127) {
                    length = 0;
                    for (int i = 0; i < 8; ++i) length = (length << 8) | uint8_t(in[2 + i]);
                }
                // Checked before the payload is awaited, so a frame announcing more than 64 MiB
                // ends the connection instead of filling memory.
                if (length > (64u << 20)) return false;
                if (in.size() >= head + 4 + length) {
                    opcode = in[0] & 0x0F;
                    text.assign(in, head + 4, length);
                    // The four mask bytes lie just before the payload, at `head`, and repeat:
                    // payload byte 5 uses mask byte 1.
                    for (size_t i = 0; i < text.size(); ++i) text[i] = char(text[i] ^ in[head + (i & 3)]);
                    in.erase(0, head + 4 + length);
                    // Opcode 8 is the close frame: it is taken out of `in` like the others, but
                    // ends the reading.
                    return opcode != 8;
                }
            }
        }
        if (!readMore(fd, in)) return false;
    }
}

}  // namespace ws
}  // namespace lcbench
