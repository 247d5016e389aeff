#pragma once
// The small servers of the benchmarks: a listener on loopback with one
// thread per connection, and the WebSocket pieces an Engine.IO server needs.
#include <cstddef>
#include <functional>
#include <string>

namespace lcbench {

// Listens on 127.0.0.1 on a free port, prints "listening <port>" and hands
// every accepted connection to `serve` on a thread of its own; the process
// ends when its standard input closes (or holds the line "quit"), unless
// `onInputLine` takes the lines. Returns only when it cannot listen (1).
int serveLoopback(const std::function<void(int fd)>& serve, int backlog = 256,
                  const std::function<void(const std::string& line)>& onInputLine = nullptr);

// Writes all of `data`; false once the peer is gone.
bool writeAll(int fd, const char* data, size_t size);
inline bool writeAll(int fd, const std::string& data) { return writeAll(fd, data.data(), data.size()); }

namespace ws {

// Reads the upgrade request into `in` and answers it; what came after the
// request stays in `in`. `request` gets the request's head. False when the
// peer went away or sent no key.
bool accept(int fd, std::string& in, std::string* request = nullptr);
// Appends one unmasked text frame (the server's side).
void textFrame(std::string& out, const std::string& text);
// Reads one masked frame from the client, unmasked, into `text`; false when
// the connection ended or closed.
bool readFrame(int fd, std::string& in, std::string& text, int& opcode);

}  // namespace ws
}  // namespace lcbench
