// libFuzzer entry for the socket.io frame decoder (built with clang only).
#include "SioFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    siotest::fuzzDecodeOne(data, size);
    return 0;
}
