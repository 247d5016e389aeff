#pragma once
// UTF-8 bytes read in place, for callers that hold them in a buffer of their
// own (a parsed reply's texts): no string of the bytes is made first.
#include <cstddef>
#include <string>

namespace mycpp {

// What myString::UTF8ToWide gives for the same bytes: size bytes at text, up
// to a NUL among them; malformed bytes become U+FFFD.
std::wstring utf8ToWide(const char* text, std::size_t size);

}  // namespace mycpp
