// A small, fast HTTP/1.1 server for bench_http: every request (any method and
// path) gets the same JSON reply on a kept-alive connection, one thread per
// connection, so that the server is never what limits the clients.
// Prints "listening <port>" and ends when its standard input closes.
#include <unistd.h>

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

void serve(int fd)
{
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(sizeof(kBody) - 1) + "\r\nConnection: keep-alive\r\n\r\n" +
                              kBody;
    std::string pending;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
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
    return lcbench::serveLoopback(serve, 256);
}
