// A small, fast HTTP/1.1 server for bench_http: every request (any method and
// path) gets the same JSON reply on a kept-alive connection, one thread per
// connection, so that the server is never what limits the clients.
// Prints "listening <port>" and ends when its standard input closes. The
// line "follow 1" on its standard input keeps each connection's thread on
// the CPU the connection's requests come from (that of the client thread
// sending them, on loopback), "follow 0" no longer moves it; each is
// answered with the same line.
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LoopbackServer.h"

namespace {

// The member-view reply of the stand-in service (a user object, no envelope).
const char kBody[] =
    "{\"id\":10001,\"role\":1,\"gender\":1,\"name\":\"\\u5f20\\u4e09\",\"live_user_nickname\":\"zhangsan\","
    "\"username\":\"student01\",\"avatar\":\"http://127.0.0.1/img/avatar/10001.png\",\"qcloudSign\":"
    "\"eJw1jU0LgjAYgP9KvGdqH\",\"invite_user_id\":0,\"register_dt\":\"2018-07-04 12:00:00\","
    "\"live_user_signature\":\"a signature of some length for the row\"}";

std::atomic<bool> g_follow{false};

// Moves the calling thread to the CPU the last request on `fd` came from,
// when it is not there yet.
void follow(int fd, int& pinned)
{
    int cpu = -1;
    socklen_t size = sizeof(cpu);
    if (getsockopt(fd, SOL_SOCKET, SO_INCOMING_CPU, &cpu, &size) != 0 || cpu < 0 || cpu == pinned) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0) pinned = cpu;
}

void serve(int fd)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(sizeof(kBody) - 1) + "\r\nConnection: keep-alive\r\n\r\n" +
                              kBody;
    std::string pending;
    char buffer[16384];
    int pinned = -1;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        if (g_follow.load(std::memory_order_relaxed))
            follow(fd, pinned);
        else
            pinned = -1;
        pending.append(buffer, static_cast<size_t>(n));
        // Requests without a body (GET); a POST body is skipped by its length.
        for (;;) {
            const size_t end = pending.find("\r\n\r\n");
            if (end == std::string::npos) break;
            size_t length = 0;
            const size_t at = pending.find("Content-Length:");
            if (at != std::string::npos && at < end)
                length = std::strtoul(pending.c_str() + at + 15, nullptr, 10);
            if (pending.size() < end + 4 + length) break;
            pending.erase(0, end + 4 + length);
            if (write(fd, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) {
                close(fd);
                return;
            }
        }
    }
    close(fd);
}

}  // namespace

int main()
{
    return lcbench::serveLoopback(serve, 256, [](const std::string& line) {
        if (line != "follow 1" && line != "follow 0") return;
        g_follow = line == "follow 1";
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    });
}
