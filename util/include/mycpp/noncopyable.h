#pragma once

namespace mycpp {

// Base of every object that owns a thread, a lock or a buffer: such objects
// are never copied, only shared by pointer.
class noncopyable
{
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace mycpp
