#pragma once
// One running video source: a thread that hands a drawn test picture to a
// delivery routine at the source's rate (or as fast as it can when frames run
// free). The picture is drawn once; per frame only a small moving block, the
// drawn frame counter and the 16-byte mark in the first pixels are written,
// in place: no allocation and no copy of the frame.
//
// The picture is eight upright colour bars, darker towards the bottom:
// white, yellow, cyan, green, magenta, red and blue, then black. Each member
// sends its own: the seven coloured bars start at the member's own colour
// (barShiftOf) and go round in that order, the black bar stays at the right.
// So the screen tells whose picture is shown.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qavsdk/av_sdk.h"

namespace qav {

class FrameSource
{
public:
    typedef void (*Deliver)(tencent::av::VideoFrame* frame, void* context);

    // identifier: the member the frames come from ("" for the own devices).
    FrameSource(const char* threadName, int sourceType, const std::string& identifier);

    // The first coloured bar of a member's picture (0 white, 1 yellow, 2
    // cyan, 3 green, 4 magenta, 5 red, 6 blue): a decimal identifier's value
    // modulo 7, any other's byte sum modulo 7; 0 for "" (no member).
    static int barShiftOf(const std::string& member);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Frame size (made even, at least 2x2) and rate (1..60). While running,
    // the next frame has the new size.
    void configure(uint32_t width, uint32_t height, int fps);
    // The member whose picture is drawn (by default the identifier's): the
    // own devices draw the picture of the member the program is. While
    // running, the next frame has it.
    void drawFor(const std::string& member);
    void start(Deliver deliver, void* context);
    // No frame is delivered once this returns (called from the source's own
    // thread, the current frame is the last).
    void stop();
    bool running() const { return m_running.load(); }
    uint64_t delivered() const { return m_delivered.load(); }

    // Free-running frames for every source of the process.
    static void setFreeRunning(bool on);

private:
    void run();
    void apply();  // takes a pending size, draws the picture
    void drawFrame(uint64_t counter);
    // Copies a w x h rectangle of pixels, rows `stride` bytes apart, to (x, y)
    // (clipped to the frame).
    void copyRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* from, size_t stride);
    void restoreRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    void drawBlock(uint32_t x, uint32_t w);

    const char* m_threadName;
    const int m_sourceType;
    const std::string m_identifier;

    std::mutex m_lock;  // guards the pending size, the stop flag and the thread
    std::condition_variable m_wake;
    uint32_t m_wantWidth = 2;
    uint32_t m_wantHeight = 2;
    int m_wantFps = 15;
    int m_wantShift = 0;
    bool m_pending = true;
    bool m_stop = false;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_delivered{0};

    // Touched only by the source's thread (or before it starts).
    Deliver m_deliver = nullptr;
    void* m_context = nullptr;
    int m_fps = 15;
    int m_shift = -1;                // of the picture drawn
    std::vector<uint8_t> m_picture;  // the drawn picture without block and counter
    std::vector<uint8_t> m_pixels;   // the frame handed out
    tencent::av::VideoFrame m_frame{};
    uint32_t m_block = 0;             // side of the moving block
    std::vector<uint8_t> m_blockRow;  // one row of it
    std::vector<uint8_t> m_glyphs;    // the ten digit cells, drawn once
    uint32_t m_cellW = 0, m_cellH = 0;
    uint32_t m_blockX = 0, m_blockY = 0;
    bool m_blockDrawn = false;
    int m_digits[20];
    int m_digitCount = 0;
    uint64_t m_counter = 0;
};

}  // namespace qav
