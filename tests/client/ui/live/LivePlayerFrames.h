#pragma once
// Frames for the player tests: a packed 24-bit picture of given sides with a
// per-pixel pattern (every pixel tells its row and column), and the frame
// record over it as the AV SDK hands it out.
#include <qavsdk/av_sdk.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace playerkit {

struct TestFrame
{
    std::vector<uint8_t> pixels;
    tencent::av::VideoFrame frame{};

    TestFrame(uint32_t w, uint32_t h, int rotation = 0, int source = tencent::av::VIDEO_SRC_CAMERA)
        : pixels(static_cast<size_t>(w) * h * 3)
    {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = static_cast<uint8_t>(x * 7 + 3);        // blue
                p[1] = static_cast<uint8_t>(y * 5 + 11);       // green
                p[2] = static_cast<uint8_t>((x ^ y) * 3 + 1);  // red
            }
        frame.identifier = "";
        frame.width = w;
        frame.height = h;
        frame.colorFormat = tencent::av::COLOR_FORMAT_RGB24;
        frame.rotation = rotation;
        frame.sourceType = source;
        frame.dataSize = static_cast<uint32_t>(pixels.size());
        frame.data = pixels.data();
    }
    // The stand-in's mark: counter and capture time in the first 16 bytes.
    void stamp(uint64_t counter, uint64_t ns = 0)
    {
        std::memcpy(pixels.data(), &counter, 8);
        std::memcpy(pixels.data() + 8, &ns, 8);
    }
    // Colour (0xAARRGGBB, opaque) of the source pixel at row r, column c.
    uint32_t at(uint32_t r, uint32_t c) const
    {
        const uint8_t* p = &pixels[(static_cast<size_t>(r) * frame.width + c) * 3];
        return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
};

}  // namespace playerkit
