// A minimal Engine.IO 4 / Socket.IO 5 server over a WebSocket for bench_sio:
// it answers "test:echo" with its acknowledgement and, on "test:push"
// ({"count": N}), writes N "tick" events in large writes as fast as the
// client takes them. Unlike the Node stand-in it is never the limit, so the
// clients' own cost per received event shows.
// Prints "listening <port>" and ends when its standard input closes.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "LoopbackServer.h"

namespace {

using lcbench::writeAll;

void serve(int fd)
{
    std::string in;
    std::string out;
    if (!lcbench::ws::accept(fd, in)) return void(close(fd));
    lcbench::ws::textFrame(
        out,
        "0{\"sid\":\"blaster\",\"upgrades\":[],\"pingInterval\":25000,\"pingTimeout\":20000,\"maxPayload\":"
        "1000000}");
    if (!writeAll(fd, out)) return void(close(fd));

    std::string text;
    int opcode = 0;
    while (lcbench::ws::readFrame(fd, in, text, opcode)) {
        if (opcode != 1) continue;
        out.clear();
        if (text.rfind("40", 0) == 0) {
            lcbench::ws::textFrame(out, "40{\"sid\":\"blaster-nsp\"}");
        } else if (text.rfind("42", 0) == 0) {
            // 42<ack id>["name",...]
            size_t p = 2;
            while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
            const std::string ack = text.substr(2, p - 2);
            const std::string body = text.substr(p);
            if (body.find("\"test:echo\"") != std::string::npos && !ack.empty()) {
                const size_t comma = body.find(',');
                const std::string args = comma == std::string::npos ? "]" : body.substr(comma + 1);
                lcbench::ws::textFrame(out, "43" + ack + "[" + args);
            } else if (body.find("\"test:push\"") != std::string::npos) {
                const size_t c = body.find("\"count\":");
                const long count =
                    c == std::string::npos ? 1 : std::strtol(body.c_str() + c + 8, nullptr, 10);
                std::string one;
                lcbench::ws::textFrame(one, "42[\"tick\",{\"n\":1,\"text\":\"tick\"}]");
                for (long i = 0; i < count; ++i) {
                    out += one;
                    if (out.size() >= 256 * 1024) {
                        if (!writeAll(fd, out)) return void(close(fd));
                        out.clear();
                    }
                }
                if (!ack.empty()) lcbench::ws::textFrame(out, "43" + ack + "[" + std::to_string(count) + "]");
            }
        } else if (text == "3") {
            continue;  // a pong
        }
        if (!out.empty() && !writeAll(fd, out)) return void(close(fd));
    }
    close(fd);
}

}  // namespace

int main()
{
    return lcbench::serveLoopback(serve, 64);
}
