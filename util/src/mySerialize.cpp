#include <mycpp/mySerialize.h>

#include <cstdio>

namespace mycpp {

// The buffer lives in the implementation object so that the object's size
// stays the same whatever the buffer holds.
struct mySerialize::Impl
{
    char buffer[kCapacity];
};

mySerialize::mySerialize() : m_impl(new Impl)
{
    m_impl->buffer[0] = '\0';
    m_begin = m_impl->buffer;
    m_pos = m_begin;
    m_end = m_begin + kCapacity;
}

mySerialize::~mySerialize() = default;

void mySerialize::clear()
{
    m_pos = m_begin;
    *m_pos = '\0';
}

std::size_t mySerialize::size() const
{
    // At the end the last byte is the terminating NUL, not text.
    return m_pos == m_end ? kCapacity - 1 : static_cast<std::size_t>(m_pos - m_begin);
}

template <class V>
void mySerialize::append(const char* fmt, V value)
{
    if (m_pos == m_end) return;
    const std::size_t space = static_cast<std::size_t>(m_end - m_pos);
    const int n = std::snprintf(m_pos, space, fmt, value);
    if (n < 0) {
        *m_pos = '\0';
        return;
    }
    if (static_cast<std::size_t>(n) < space) {
        m_pos += n;
        return;
    }
    // Cut at the end: snprintf kept what fits; the buffer takes nothing more.
    m_end[-1] = '\0';
    m_pos = m_end;
}

mySerialize& mySerialize::operator<<(const char* text)
{
    append("%s", text ? text : "");
    return *this;
}

mySerialize& mySerialize::operator<<(char c)
{
    append("%c", c);
    return *this;
}

mySerialize& mySerialize::operator<<(int value)
{
    append("%d", value);
    return *this;
}

}  // namespace mycpp
