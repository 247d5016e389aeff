#pragma once

namespace mycpp {

// One process-wide object of T, built on the first call of instance() and
// destroyed with the other static objects at exit. T derives from
// singleton<T>. The companion object below calls instance() during static
// initialisation, so the object exists before main and before any other
// thread can race to build it.
template <class T>
class singleton
{
public:
    static T& instance()
    {
        static T object;
        s_creator.touch();
        return object;
    }

protected:
    singleton() = default;
    ~singleton() = default;

public:
    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;

private:
    struct creator
    {
        creator() { singleton<T>::instance(); }
        void touch() const {}
    };
    static creator s_creator;
};

template <class T>
typename singleton<T>::creator singleton<T>::s_creator;

}  // namespace mycpp
