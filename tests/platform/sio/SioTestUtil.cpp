/*
 * Turns what socket.io callbacks do on other threads into something a test can wait for, and
 * messages into text it can compare. Callbacks append lines to a Journal under its mutex and wake
 * the waiters, whose predicates read the same vector under that lock. The builders wrap plain
 * values in sio messages and show() renders messages recursively as text. emitWithAck() joins the
 * two sides by blocking the caller until an acknowledgement arrives or time runs out.
 */
#include "SioTestUtil.h"

#include <future>
#include <memory>

#include "sio_protocol.h"

namespace siotest {

void Journal::add(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(line);
    }
    // Sent after the lock is released, so a woken waiter does not run straight into a mutex that
    // is still held here.
    m_cv.notify_all();
}

std::vector<std::string> Journal::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

size_t Journal::count(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& l : m_lines) n += l == line;
    return n;
}

// The predicate runs with m_mutex held. It must look only at the vector it is given: calling
// lines() or count() from inside it would lock the same non-recursive mutex twice.
bool Journal::waitFor(const std::function<bool(const std::vector<std::string>&)>& pred, int ms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return pred(m_lines); });
}

bool Journal::waitForLine(const std::string& line, int ms) const
{
    return waitFor(
        [&](const std::vector<std::string>& v) {
            for (const auto& l : v)
                if (l == line) return true;
            return false;
        },
        ms);
}

// Lines of any text count, and more than n lines satisfy the wait too.
bool Journal::waitForCount(size_t n, int ms) const
{
    return waitFor([&](const std::vector<std::string>& v) { return v.size() >= n; }, ms);
}

void Journal::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}

std::string show(const sio::message::ptr& m)
{
    if (m && m->get_flag() == sio::message::flag_binary) {
        static const char hex[] = "0123456789abcdef";
        std::string out = "<bin:";
        for (unsigned char c : *m->get_binary()) {
            // The high half of the byte comes first: 0xAF gives index 10, then 15, hence "af". The
            // loop variable is unsigned so that bytes from 0x80 up cannot produce a negative
            // index.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        return out + ">";
    }
    if (m && m->get_flag() == sio::message::flag_array) {
        std::string out = "[";
        const auto& v = static_cast<const sio::message&>(*m).get_vector();
        for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + show(v[i]);
        return out + "]";
    }
    if (m && m->get_flag() == sio::message::flag_object) {
        std::string out = "{";
        bool first = true;
        for (const auto& kv : static_cast<const sio::message&>(*m).get_map()) {
            out += (first ? "\"" : ",\"") + kv.first + "\":" + show(kv.second);
            first = false;
        }
        return out + "}";
    }
    std::string out;
    // Binary values, arrays and objects have returned above, so the writer meets no binary to put
    // in this list.
    std::vector<sio::detail::Binary> none;
    sio::detail::appendJson(out, m, none);
    return out;
}

std::string show(const sio::message::list& l)
{
    std::string out = "(";
    for (size_t i = 0; i < l.size(); ++i) out += (i ? "," : "") + show(l.at(i));
    return out + ")";
}

sio::message::ptr str(const std::string& s)
{
    return sio::string_message::create(s);
}
sio::message::ptr num(int64_t v)
{
    return sio::int_message::create(v);
}
sio::message::ptr dbl(double v)
{
    return sio::double_message::create(v);
}
sio::message::ptr boolean(bool v)
{
    return sio::bool_message::create(v);
}
sio::message::ptr null()
{
    return sio::null_message::create();
}
sio::message::ptr bin(const std::string& bytes)
{
    return sio::binary_message::create(std::make_shared<const std::string>(bytes));
}

sio::message::ptr array(std::initializer_list<sio::message::ptr> items)
{
    auto a = sio::array_message::create();
    for (const auto& i : items) a->get_vector().push_back(i);
    return a;
}

sio::message::ptr object(std::initializer_list<std::pair<const std::string, sio::message::ptr>> items)
{
    auto o = sio::object_message::create();
    for (const auto& kv : items) o->get_map()[kv.first] = kv.second;
    return o;
}

bool emitWithAck(const sio::socket::ptr& s, const std::string& name, const sio::message::list& args,
                 sio::message::list* ack, int ms)
{
    // The promise and the flag are owned jointly with the callback, because an acknowledgement may
    // still arrive after the wait has timed out and this function has returned.
    auto done = std::make_shared<std::promise<sio::message::list>>();
    auto once = std::make_shared<std::once_flag>();
    s->emit(name, args, [done, once](const sio::message::list& a) {
        // A second set_value() on the same promise would throw on the calling thread, so a
        // repeated acknowledgement is dropped here.
        std::call_once(*once, [&] { done->set_value(a); });
    });
    auto f = done->get_future();
    if (f.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready) return false;
    if (ack) *ack = f.get();
    return true;
}

}  // namespace siotest
