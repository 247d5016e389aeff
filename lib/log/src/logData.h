#pragma once
#include <cstddef>

// One finished message, as it travels from the caller to the worker. Records
// are fixed-size so that they come from a pool without allocating.
struct _logData
{
    enum { FILE_SIZE = 256, TEXT_SIZE = 1024 };

    int line;              // source line; -1 means none
    int level;             // level bit
    long long time;        // seconds since 1970 UTC, taken when handed over
    char file[FILE_SIZE];  // base name of the source file, NUL-terminated
    char text[TEXT_SIZE];  // message text, NUL-terminated
};

namespace ynlog {

// Copies at most capacity - 1 bytes of text into out and terminates it; a cut
// never splits a UTF-8 sequence. Returns the bytes copied.
std::size_t copyCut(char* out, std::size_t capacity, const char* text);
// The length of text[0..size) cut to at most limit bytes without cutting a
// UTF-8 character part-way: it steps back at most 3 bytes, to the lead byte
// of a sequence the cut would split; bytes that are no valid UTF-8 are cut
// where they are.
std::size_t utf8Fit(const char* text, std::size_t size, std::size_t limit);

}  // namespace ynlog
