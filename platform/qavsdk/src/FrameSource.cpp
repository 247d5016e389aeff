/*
 * Draws a synthetic video picture on a thread of its own and hands each frame to a delivery
 * routine. configure and drawFor only record wishes under the lock; the source's thread picks them
 * up in apply, which rebuilds the background, the digit cells and the block when size or bar shift
 * changed. drawFrame then touches only the parts that differ from the last frame. The pixel
 * buffers belong to the source's thread, so they are drawn and delivered without the lock.
 */
#include "FrameSource.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace qav {

namespace {

// Shared by the sources of the whole process; while it is on, run skips the wait between frames.
std::atomic<bool> g_freeRunning{false};

// 5x7 digits, one byte a row, bit 4 the leftmost pixel.
const uint8_t kGlyphs[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

const uint8_t kBoxColour[3] = {32, 32, 32};  // blue, green, red
const uint8_t kInkColour[3] = {255, 255, 255};
const uint8_t kBlockColour[3] = {40, 220, 250};  // a warm yellow
const uint32_t kCounterX = 8;
const uint32_t kCounterY = 8;
// Enough for the largest 64-bit counter, which has 20 decimal digits.
const int kMaxDigits = 20;

uint32_t scaleOf(uint32_t width)
{
    return width >= 320 ? 3 : 1;
}

// Steady clock: good for measuring how old a frame is within this machine, not for telling the
// time of day.
uint64_t nowNs()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Lowest byte first whatever the host's byte order: 258 is written as 2, 1 and six zeros.
void putLe64(uint8_t* out, uint64_t v)
{
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void FrameSource::setFreeRunning(bool on)
{
    g_freeRunning.store(on);
}

FrameSource::FrameSource(const char* threadName, int sourceType, const std::string& identifier)
    : m_threadName(threadName)
    , m_sourceType(sourceType)
    , m_identifier(identifier)
    , m_wantShift(barShiftOf(identifier))
{
}

// Rotates the seven coloured bars by member. An id of up to nine digits counts as its number,
// which fits 32 bits, so consecutive numbers get different shifts: "10" gives 3, "11" gives 4.
// Other ids use the sum of their bytes: "ab" is 195 and gives 6.
int FrameSource::barShiftOf(const std::string& member)
{
    if (member.empty()) return 0;
    unsigned sum = 0, value = 0;
    bool decimal = member.size() <= 9;
    for (char c : member) {
        sum += static_cast<unsigned char>(c);
        if (c < '0' || c > '9') decimal = false;
        if (decimal) value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return static_cast<int>((decimal ? value : sum) % 7);
}

// Changes the bar colours only; the identifier carried by the frames stays the one given at
// construction.
void FrameSource::drawFor(const std::string& member)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wantShift = barShiftOf(member);
    m_pending = true;
}

FrameSource::~FrameSource()
{
    stop();
    if (m_thread.joinable()) m_thread.join();
}

// Sizes are rounded down to even and kept at 16 or more, so 641 becomes 640 and 10 becomes 16. The
// rate is held to 1 to 60, which keeps the division in run away from zero. A running source takes
// the values up at its next frame.
void FrameSource::configure(uint32_t width, uint32_t height, int fps)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_wantWidth = std::max<uint32_t>(16, width & ~1u);
    m_wantHeight = std::max<uint32_t>(16, height & ~1u);
    m_wantFps = std::min(60, std::max(1, fps));
    m_pending = true;
}

void FrameSource::start(Deliver deliver, void* context)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running.load()) return;
    if (m_thread.joinable()) m_thread.join();  // a source that stopped itself
    m_deliver = deliver;
    m_context = context;
    m_stop = false;
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
}

void FrameSource::stop()
{
    std::thread joining;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A source that stopped itself is no longer marked running but still has a thread to join,
        // so both are checked.
        if (!m_running.load() && !m_thread.joinable()) return;
        m_stop = true;
        // The thread is moved out and joined after the lock is released, because run takes the
        // same lock every round. Called from the delivery routine, stop cannot join its own
        // thread; it only sets the flag, and run ends at its next check.
        if (m_thread.get_id() != std::this_thread::get_id()) joining = std::move(m_thread);
    }
    m_wake.notify_all();
    if (joining.joinable()) joining.join();
    m_running.store(false);
}

void FrameSource::apply()
{
    uint32_t w, h;
    int shift;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_pending) return;
        m_pending = false;
        w = m_wantWidth;
        h = m_wantHeight;
        // Taken before the comparison below, so a change of rate alone takes effect without
        // redrawing anything.
        m_fps = m_wantFps;
        shift = m_wantShift;
    }
    if (w == m_frame.width && h == m_frame.height && shift == m_shift) return;
    m_shift = shift;
    const size_t size = static_cast<size_t>(w) * h * 3;
    m_picture.assign(size, 0);
    // Eight colour bars that darken towards the bottom: the seven coloured
    // ones from the member's own, the black one last.
    static const uint8_t bars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                       {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};
    for (uint32_t y = 0; y < h; ++y) {
        // Falls from 256 at the top to just over 128 at the bottom: with 480 rows the last has
        // 129, turning 235 into 118.
        const uint32_t shade = 256 - (y * 128) / h;
        uint8_t* row = &m_picture[static_cast<size_t>(y) * w * 3];
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t place = (x * 8) / w;
            // With a shift of 3, the first bar shows colour 3 and the sixth wraps to colour 1;
            // place 7 stays black.
            const uint8_t* bar = bars[place == 7 ? 7 : (place + static_cast<uint32_t>(shift)) % 7];
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<uint8_t>((bar[c] * shade) >> 8);
        }
    }
    // m_picture stays clean as the source for restoreRect, while m_pixels is drawn on and
    // delivered. The copy may move the buffer, so m_frame.data is set after it.
    m_pixels = m_picture;
    m_frame.identifier = m_identifier.c_str();
    m_frame.width = w;
    m_frame.height = h;
    m_frame.colorFormat = tencent::av::COLOR_FORMAT_RGB24;
    m_frame.rotation = 0;
    m_frame.sourceType = m_sourceType;
    m_frame.dataSize = static_cast<uint32_t>(size);
    m_frame.data = m_pixels.data();
    m_block = std::max<uint32_t>(4, std::min<uint32_t>(32, std::min(w, h) / 6));
    m_blockRow.resize(static_cast<size_t>(m_block) * 3);
    for (uint32_t i = 0; i < m_block; ++i) std::memcpy(&m_blockRow[i * 3], kBlockColour, 3);
    // The new background holds neither block nor digits; these two resets make the next drawFrame
    // draw both in full.
    m_blockDrawn = false;
    m_digitCount = 0;

    // Digit cells: light ink on a dark box, 5x7 glyphs scaled up.
    const uint32_t s = scaleOf(w);
    // One spare column and a spare row above and below the 5x7 glyph separate the digits. At scale
    // 3 a cell is 18 by 27 pixels.
    m_cellW = 6 * s;
    m_cellH = 9 * s;
    const size_t cellBytes = static_cast<size_t>(m_cellW) * m_cellH * 3;
    m_glyphs.assign(cellBytes * 10, 0);
    for (int d = 0; d < 10; ++d) {
        uint8_t* cell = &m_glyphs[d * cellBytes];
        for (uint32_t y = 0; y < m_cellH; ++y) {
            for (uint32_t x = 0; x < m_cellW; ++x) {
                const uint32_t gx = x / s, gy = y / s;  // glyph at (0, 1) in cell units
                const bool ink = gx < 5 && gy >= 1 && gy < 8 && (kGlyphs[d][gy - 1] & (0x10 >> gx));
                std::memcpy(cell + (static_cast<size_t>(y) * m_cellW + x) * 3, ink ? kInkColour : kBoxColour,
                            3);
            }
        }
    }
}

// Clips at the right and bottom edges. stride is the distance in bytes between source rows; 0
// repeats one row, which is how drawBlock fills its area from m_blockRow.
void FrameSource::copyRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* from, size_t stride)
{
    const uint32_t W = m_frame.width, H = m_frame.height;
    if (x >= W || y >= H) return;
    w = std::min(w, W - x);
    h = std::min(h, H - y);
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(&m_pixels[(static_cast<size_t>(y + r) * W + x) * 3], from + r * stride,
                    static_cast<size_t>(w) * 3);
}

void FrameSource::restoreRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    const uint32_t W = m_frame.width;
    if (y >= m_frame.height) return;
    copyRect(x, y, w, h, &m_picture[(static_cast<size_t>(y) * W + std::min(x, W)) * 3],
             static_cast<size_t>(W) * 3);
}

void FrameSource::drawBlock(uint32_t x, uint32_t w)
{
    copyRect(x, m_blockY, w, m_block, m_blockRow.data(), 0);
}

void FrameSource::drawFrame(uint64_t counter)
{
    const uint32_t W = m_frame.width, H = m_frame.height;

    // The block moves right by a few pixels a frame and wraps; only the
    // strips it left and entered are written.
    const uint32_t span = W > m_block ? W - m_block : 1;
    // At 640x480 the block is 32 wide and span is 608, so it starts over at the left every 152
    // frames.
    const uint32_t x = static_cast<uint32_t>((counter * 4) % span);
    m_blockY = H > m_block ? (H - m_block) / 2 : 0;
    // Going from 4 to 8 with a block of 32 restores columns 4 to 7 and paints 36 to 39. After a
    // wrap, or a step as wide as the block, the old and new places are handled whole.
    if (m_blockDrawn && x > m_blockX && x - m_blockX < m_block) {
        restoreRect(m_blockX, m_blockY, x - m_blockX, m_block);
        drawBlock(m_blockX + m_block, x - m_blockX);
    } else {
        if (m_blockDrawn) restoreRect(m_blockX, m_blockY, m_block, m_block);
        drawBlock(x, m_block);
    }
    m_blockX = x;
    m_blockDrawn = true;

    // The counter: only the digits that changed are copied in again.
    int digits[kMaxDigits];
    int count = 0;
    uint64_t v = counter;
    // Digits come out lowest first and are read backwards below; the do loop gives counter 0 its
    // one digit.
    do {
        digits[count++] = static_cast<int>(v % 10);
        v /= 10;
    } while (v && count < kMaxDigits);
    const size_t cellBytes = static_cast<size_t>(m_cellW) * m_cellH * 3;
    for (int i = 0; i < count; ++i) {
        const int digit = digits[count - 1 - i];
        // From 41 to 42 only the second cell is copied. From 99 to 100 the count differs, so all
        // the cells are.
        if (count == m_digitCount && m_digits[i] == digit) continue;
        const uint32_t cx = kCounterX + static_cast<uint32_t>(i) * m_cellW;
        if (cx + m_cellW > W || kCounterY + m_cellH > H) break;
        copyRect(cx, kCounterY, m_cellW, m_cellH, &m_glyphs[digit * cellBytes],
                 static_cast<size_t>(m_cellW) * 3);
        m_digits[i] = digit;
    }
    m_digitCount = count;

    // The mark: frame counter and capture time, in the first pixels.
    putLe64(m_pixels.data(), counter);
    putLe64(m_pixels.data() + 8, nowNs());
}

void FrameSource::run()
{
    pthread_setname_np(pthread_self(), m_threadName);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop) break;
        }
        apply();
        drawFrame(m_counter);
        ++m_counter;
        // Called without the lock, so the routine may call configure, drawFor or stop. The same
        // frame and pixels are reused next round; a receiver that keeps the picture must copy it.
        if (m_deliver) m_deliver(&m_frame, m_context);
        m_delivered.fetch_add(1, std::memory_order_relaxed);

        if (g_freeRunning.load(std::memory_order_relaxed)) continue;
        const auto period = std::chrono::microseconds(1000000 / m_fps);
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (now > next + period) next = now;  // fell behind: no burst to catch up
        std::unique_lock<std::mutex> lock(m_lock);
        // stop ends this wait early through the predicate, so a slow rate doesn't delay the join
        // by a whole period.
        m_wake.wait_until(lock, next, [this] { return m_stop; });
    }
}

}  // namespace qav
