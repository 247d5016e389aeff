// A minimal Engine.IO 4 / Socket.IO 5 server over a WebSocket for bench_sio:
// it answers "test:echo" with its acknowledgement and, on "test:push"
// ({"count": N}), writes N "tick" events in large writes as fast as the
// client takes them. Unlike the Node stand-in it is never the limit, so the
// clients' own cost per received event shows.
// Prints "listening <port>" and ends when its standard input closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string base64(const unsigned char* data, size_t size)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3) {
        const unsigned v = (unsigned(data[i]) << 16) | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0) |
                           (i + 2 < size ? unsigned(data[i + 2]) : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < size ? table[(v >> 6) & 63] : '=';
        out += i + 2 < size ? table[v & 63] : '=';
    }
    return out;
}

void frame(std::string& out, const std::string& text)
{
    out += char(0x81);
    if (text.size() < 126) {
        out += char(text.size());
    } else {
        out += char(126);
        out += char((text.size() >> 8) & 0xFF);
        out += char(text.size() & 0xFF);
    }
    out += text;
}

bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

void serve(int fd)
{
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::string in;
    char buffer[65536];
    // The WebSocket upgrade.
    size_t end;
    while ((end = in.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) return void(close(fd));
        in.append(buffer, size_t(n));
    }
    const size_t at = in.find("Sec-WebSocket-Key:");
    std::string key =
        at == std::string::npos ? std::string() : in.substr(at + 18, in.find("\r\n", at) - at - 18);
    while (!key.empty() && key.front() == ' ') key.erase(0, 1);
    in.erase(0, end + 4);
    const std::string magic = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(magic.data()), magic.size(), digest);
    std::string out =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        base64(digest, sizeof(digest)) + "\r\n\r\n";
    frame(out,
          "0{\"sid\":\"blaster\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":"
          "1000000}");
    if (!writeAll(fd, out)) return void(close(fd));

    for (;;) {
        // One client frame (masked).
        while (in.size() < 2 || in.size() < 2 + ((in[1] & 0x7F) == 126 ? 2u : 0u) + 4) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) return void(close(fd));
            in.append(buffer, size_t(n));
        }
        const int opcode = in[0] & 0x0F;
        size_t length = in[1] & 0x7F;
        size_t head = 2;
        if (length == 126) {
            length = (size_t(uint8_t(in[2])) << 8) | uint8_t(in[3]);
            head = 4;
        } else if (length == 127) {
            return void(close(fd));  // never sent by the benchmark
        }
        while (in.size() < head + 4 + length) {
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n <= 0) return void(close(fd));
            in.append(buffer, size_t(n));
        }
        std::string text = in.substr(head + 4, length);
        for (size_t i = 0; i < text.size(); ++i) text[i] = char(text[i] ^ in[head + (i & 3)]);
        in.erase(0, head + 4 + length);
        if (opcode == 8) return void(close(fd));
        if (opcode != 1) continue;

        out.clear();
        if (text.rfind("40", 0) == 0) {
            frame(out, "40{\"sid\":\"blaster-nsp\"}");
        } else if (text.rfind("42", 0) == 0) {
            // 42<ack id>["name",...]
            size_t p = 2;
            while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
            const std::string ack = text.substr(2, p - 2);
            const std::string body = text.substr(p);
            if (body.find("\"test:echo\"") != std::string::npos && !ack.empty()) {
                const size_t comma = body.find(',');
                const std::string args = comma == std::string::npos ? "]" : body.substr(comma + 1);
                frame(out, "43" + ack + "[" + args);
            } else if (body.find("\"test:push\"") != std::string::npos) {
                const size_t c = body.find("\"count\":");
                const long count =
                    c == std::string::npos ? 1 : std::strtol(body.c_str() + c + 8, nullptr, 10);
                std::string one;
                frame(one, "42[\"tick\",{\"n\":1,\"text\":\"tick\"}]");
                for (long i = 0; i < count; ++i) {
                    out += one;
                    if (out.size() >= 256 * 1024) {
                        if (!writeAll(fd, out)) return void(close(fd));
                        out.clear();
                    }
                }
                if (!ack.empty()) frame(out, "43" + ack + "[" + std::to_string(count) + "]");
            }
        } else if (text == "3") {
            continue;  // a pong
        }
        if (!out.empty() && !writeAll(fd, out)) return void(close(fd));
    }
}

}  // namespace

int main()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 64) != 0)
        return 1;
    socklen_t size = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::printf("listening %d\n", ntohs(address.sin_port));
    std::fflush(stdout);
    std::thread([] {
        char c;
        while (read(0, &c, 1) > 0) {
        }
        _exit(0);
    }).detach();
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0) std::thread(serve, fd).detach();
    }
}
