#pragma once
// How many times longer a program of this build takes than a plain one: 1,
// or the factor of the sanitizer it was built with. Bounds on waiting for
// something to happen grow by it (lctest::pumpUntil applies it to its own
// bound); what is checked never changes.

namespace lctest {

#if defined(__SANITIZE_THREAD__)
constexpr int kSanitizerSlowdown = 5;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerSlowdown = 3;
#else
constexpr int kSanitizerSlowdown = 1;
#endif

// A bound on waiting, in ms, for this build.
constexpr int scaledMs(int ms)
{
    return ms * kSanitizerSlowdown;
}

}  // namespace lctest
