#pragma once
#include <mycpp/noncopyable.h>

#include <cstddef>
#include <memory>
#include <string>

namespace mycpp {

// Fixed 1024-byte text buffer that lines are composed in without allocating.
// An append that does not fit is cut at the buffer's end; the buffer stays
// NUL-terminated and takes nothing more until clear().
class mySerialize : private noncopyable
{
public:
    static constexpr std::size_t kCapacity = 1024;

    mySerialize();
    ~mySerialize();

    mySerialize& operator<<(const char* text);
    mySerialize& operator<<(char c);
    mySerialize& operator<<(int value);

    // Moves the write position back to the start.
    void clear();
    // The text from the start to the write position (always NUL-terminated).
    const char* data() const { return m_begin; }
    const char* c_str() const { return m_begin; }
    std::size_t size() const;
    std::size_t length() const { return size(); }
    bool full() const { return m_pos == m_end; }
    std::string str() const { return std::string(m_begin, size()); }

private:
    template <class V>
    void append(const char* fmt, V value);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    char* m_begin = nullptr;
    char* m_pos = nullptr;
    char* m_end = nullptr;
};

}  // namespace mycpp
