#pragma once
// The library's own trace (client::setLog). Cheap to leave in: a line is only
// formatted while the trace is on.
#include <atomic>
#include <string>

namespace sio {
namespace detail {

extern std::atomic<bool> g_logOn;
void setLogOn(bool on);
void setLogFile(const std::string& path);
void writeLog(const std::string& line);

}  // namespace detail
}  // namespace sio

#define SIO_LOG(expr)                                                 \
    do {                                                              \
        if (::sio::detail::g_logOn.load(std::memory_order_relaxed)) { \
            ::sio::detail::writeLog(std::string() + expr);            \
        }                                                             \
    } while (0)
