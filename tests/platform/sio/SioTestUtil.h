#pragma once
// Helpers for the socket.io client tests: a thread-safe journal of what the
// callbacks saw (they run on the client's network thread), message builders
// and a JSON view of messages for readable failures.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sio_client.h"

namespace siotest {

// Lines appended by callbacks on any thread; the test waits for them.
class Journal
{
public:
    void add(const std::string& line);
    std::vector<std::string> lines() const;
    size_t count(const std::string& line) const;
    // Waits until `pred(lines)` holds or `ms` passed; returns whether it held.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& pred, int ms = 5000) const;
    bool waitForLine(const std::string& line, int ms = 5000) const;
    bool waitForCount(size_t n, int ms = 5000) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    std::vector<std::string> m_lines;
};

// The JSON text of a message (binary as <bin:hex>), for comparisons.
std::string show(const sio::message::ptr& m);
std::string show(const sio::message::list& l);

sio::message::ptr str(const std::string& s);
sio::message::ptr num(int64_t v);
sio::message::ptr dbl(double v);
sio::message::ptr boolean(bool v);
sio::message::ptr null();
sio::message::ptr bin(const std::string& bytes);
sio::message::ptr array(std::initializer_list<sio::message::ptr> items);
sio::message::ptr object(std::initializer_list<std::pair<const std::string, sio::message::ptr>> items);

// Emits and waits for the acknowledgement; false when none came in time.
bool emitWithAck(const sio::socket::ptr& s, const std::string& name, const sio::message::list& args,
                 sio::message::list* ack, int ms = 5000);

}  // namespace siotest
