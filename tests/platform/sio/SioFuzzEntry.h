#pragma once
// One fuzz input through every decoder of the client's receive path, the way
// the network thread chains them. Shared by the time-boxed gtest run and the
// libFuzzer target.
#include <cstddef>
#include <cstdint>

namespace siotest {
void fuzzDecodeOne(const uint8_t* data, size_t size);
}
