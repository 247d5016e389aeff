#pragma once
// Included once by the main() of each program that opens windows: in a
// ThreadSanitizer build it leaves accesses made inside the uninstrumented
// libraries unchecked. Qt's own threads (its X event queue, its threaded
// picture scaling, D-Bus, QtWebKit's workers) hand data to each other and to
// the UI thread under locks the sanitizer cannot see, and Debian's Qt is
// stripped to its exported names, so no suppression could name them. Our
// code and our threads stay fully checked: their own accesses are
// instrumented. Weak, so that a program reaching it twice keeps one; nothing
// in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((weak)) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif
