/*
 * Turns packed 24-bit video frames into pictures that can be stored or painted. checkFrame
 * validates a frame and works out its geometry: the size after rotation and the wider black canvas
 * it may sit on. buildBmp runs that check itself, while buildCanvas takes the geometry as given
 * and needs the one from a successful check of the same frame. For painting, fitSize chooses the
 * size, scaleTo or scaleInto resamples to it, and paintOrigin centres the result.
 */
#include "YnPlayerFrame.h"

#include <libyuv/convert_argb.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale_argb.h>
#include <qavsdk/av_sdk.h>

#include <algorithm>
#include <cstring>

namespace ynplayer {

namespace {

void putLe16(char* out, uint16_t v)
{
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
}

// Lowest byte first whatever the host's byte order: 54 is written as 36 00 00 00 in hex.
void putLe32(char* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The four turns of a packed 24-bit picture of W x H into a dense buffer:
// the result pixel at row r, column c comes from the source pixel given.
void rotatePixels(const uint8_t* src, uint32_t W, uint32_t H, int rotation, uint8_t* dst)
{
    const size_t rowBytes = static_cast<size_t>(W) * 3;
    if (rotation == 0) {
        std::memcpy(dst, src, rowBytes * H);
        return;
    }
    // Quarter turns swap the sides. With W=3, H=2 and rotation 1 the result is 2 wide and 3 high,
    // and its top left pixel comes from source row 1, column 0, the bottom left.
    const uint32_t outW = (rotation == 2) ? W : H;
    const uint32_t outH = (rotation == 2) ? H : W;
    for (uint32_t r = 0; r < outH; ++r) {
        uint8_t* out = dst + static_cast<size_t>(r) * outW * 3;
        for (uint32_t c = 0; c < outW; ++c) {
            uint32_t sr = 0, sc = 0;
            switch (rotation) {
                case 1:
                    sr = H - 1 - c;
                    sc = r;
                    break;  // a quarter turn clockwise
                case 2:
                    sr = H - 1 - r;
                    sc = W - 1 - c;
                    break;  // a half turn
                default:
                    sr = c;
                    sc = W - 1 - r;
                    break;  // a quarter turn counter-clockwise
            }
            std::memcpy(out + static_cast<size_t>(c) * 3, src + sr * rowBytes + static_cast<size_t>(sc) * 3,
                        3);
        }
    }
}

// Must agree with the turns in rotatePixels, or the BMP and the canvas of one frame would face
// different ways.
libyuv::RotationMode modeOf(int rotation)
{
    switch (rotation) {
        case 1:
            return libyuv::kRotate90;
        case 2:
            return libyuv::kRotate180;
        case 3:
            return libyuv::kRotate270;
        default:
            return libyuv::kRotate0;
    }
}

// Opaque black over the columns of the canvas outside the picture.
void fillBlack(QImage& canvas, int from, int to)
{
    if (from >= to) return;
    for (int y = 0; y < canvas.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(canvas.scanLine(y));
        for (int x = from; x < to; ++x) row[x] = 0xFF000000u;
    }
}

// Scratch of the converting thread for turned frames: reused, never shared.
std::vector<uint8_t>& turnScratch()
{
    // One buffer per thread, so converting threads need no lock. Its contents last only until the
    // next turned frame on the same thread.
    thread_local std::vector<uint8_t> scratch;
    return scratch;
}

}  // namespace

// Both sides must be above zero, because the code divides by them; checkFrame ensures that.
// Rotation is applied first, so width and height here are those of the turned picture.
FrameGeometry geometryOf(uint32_t width, uint32_t height, int rotation)
{
    FrameGeometry g;
    g.frameWidth = static_cast<int>(width);
    g.frameHeight = static_cast<int>(height);
    g.rotation = rotation;
    const bool turned = rotation == 1 || rotation == 3;
    const uint64_t w = turned ? height : width;
    const uint64_t h = turned ? width : height;
    g.width = static_cast<int>(w);
    g.height = static_cast<int>(h);
    // A portrait picture gets a canvas with its aspect ratio inverted: 720x1280 gives
    // 1280*1280/720 = 2275, rounded up below to 2276 if no limit cuts it, with the picture at
    // offset 778. A landscape one keeps its width, rounded up to a multiple of 4 if needed: 1922
    // becomes 1924.
    uint64_t target = w < h ? h * h / w : w;
    g.canvas = target != w || target % 4 != 0;
    if (g.canvas) {
        if (target > kMaxSide) target = kMaxSide;
        // The black margins may not outgrow the picture: a thin, tall frame
        // would otherwise ask for a canvas far larger than what it carries.
        const uint64_t byArea = std::min<uint64_t>(kMaxCanvasPixels, w * h * kMaxCanvasGrowth) / h;
        if (target > byArea) target = std::max<uint64_t>(byArea, w);
        target = (target + 3) / 4 * 4;
        if (target < w) target = w;  // w itself is at most kMaxSide, a multiple of 4 only by chance
        // The limits can bring the target back to the picture's own width, and then no margins are
        // needed.
        g.canvas = target != w;
    }
    g.canvasWidth = static_cast<int>(target);
    // An odd remainder leaves the extra column on the right: 1921 on 1924 has 1 black column on
    // the left and 2 on the right.
    g.offset = g.canvasWidth > g.width ? (g.canvasWidth - g.width) / 2 : 0;
    return g;
}

bool checkFrame(const SdkVideoFrame* frame, FrameGeometry* geometry)
{
    if (!frame || !frame->data) return false;
    if (frame->width == 0 || frame->height == 0) return false;
    if (frame->width > kMaxSide || frame->height > kMaxSide) return false;
    if (frame->rotation < 0 || frame->rotation > 3) return false;
    // Computed in 64 bits so that the product cannot wrap. A 1920x1080 frame needs 6220800 bytes;
    // a larger buffer is accepted, a shorter one refused. The geometry is written only on success
    // and may be null.
    const uint64_t need = static_cast<uint64_t>(frame->width) * frame->height * 3;
    if (static_cast<uint64_t>(frame->dataSize) < need) return false;
    if (geometry) *geometry = geometryOf(frame->width, frame->height, frame->rotation);
    return true;
}

QByteArray buildBmp(const SdkVideoFrame& frame)
{
    FrameGeometry g;
    if (!checkFrame(&frame, &g)) return QByteArray();
    const size_t pictureBytes = static_cast<size_t>(g.width) * g.height * 3;
    std::vector<uint8_t> rotated(pictureBytes, 0);
    rotatePixels(frame.data, frame.width, frame.height, frame.rotation, rotated.data());

    std::vector<uint8_t> canvas;
    const uint8_t* pixels = rotated.data();
    if (g.canvas) {
        // Zero bytes are black in 24-bit pixels, so only the picture rows have to be copied in.
        canvas.assign(static_cast<size_t>(g.canvasWidth) * g.height * 3, 0);
        const size_t canvasRow = static_cast<size_t>(g.canvasWidth) * 3;
        const size_t pictureRow = static_cast<size_t>(g.width) * 3;
        for (int y = 0; y < g.height; ++y)
            std::memcpy(&canvas[y * canvasRow + static_cast<size_t>(g.offset) * 3], &rotated[y * pictureRow],
                        pictureRow);
        pixels = canvas.data();
    }
    // BMP rows must end on a 4-byte boundary. The canvas width is a multiple of 4, so three bytes
    // per pixel fill whole rows without padding, as in 1924 * 3 = 5772.
    const uint32_t bytes = static_cast<uint32_t>(static_cast<size_t>(g.canvasWidth) * g.height * 3);
    // 14 bytes of file header and 40 of info header. Fields not set below stay zero, among them
    // the compression field, which means uncompressed.
    char h[54] = {};
    h[0] = 'B';
    h[1] = 'M';
    putLe32(h + 2, bytes + 54);
    putLe32(h + 10, 54);
    putLe32(h + 14, 40);
    putLe32(h + 18, static_cast<uint32_t>(g.canvasWidth));
    // A negative height marks the rows as stored top first; a positive one would show this picture
    // upside down.
    putLe32(h + 22, static_cast<uint32_t>(-g.height));
    putLe16(h + 26, 1);
    putLe16(h + 28, 24);
    QByteArray bmp;
    bmp.reserve(54 + static_cast<int>(bytes));
    bmp.append(h, 54);
    bmp.append(reinterpret_cast<const char*>(pixels), static_cast<int>(bytes));
    return bmp;
}

bool buildCanvas(const SdkVideoFrame& frame, const FrameGeometry& g, QImage& out)
{
    // The caller's image is reused from frame to frame if size and format match. If its pixels are
    // shared with another QImage, a new one is made, as bits() would first copy all the old
    // pixels.
    if (out.width() != g.canvasWidth || out.height() != g.height || out.format() != QImage::Format_RGB32 ||
        out.isDetached() == false)
        out = QImage(g.canvasWidth, g.height, QImage::Format_RGB32);
    if (out.isNull()) return false;
    // Writing starts at the picture's first column, but the stride stays that of the whole canvas
    // row, which leaves the margins untouched.
    uint8_t* origin = out.bits() + static_cast<size_t>(g.offset) * 4;
    const int stride = out.bytesPerLine();
    const int srcStride = static_cast<int>(frame.width) * 3;
    if (g.rotation == 0) {
        libyuv::RGB24ToARGB(frame.data, srcStride, origin, stride, g.frameWidth, g.frameHeight);
    } else {
        // Turned frames take two steps, conversion to 32 bits in the scratch buffer and then
        // rotation into the canvas. ARGBRotate expects the size before the turn.
        std::vector<uint8_t>& turn = turnScratch();
        const size_t need = static_cast<size_t>(frame.width) * frame.height * 4;
        if (turn.size() < need) turn.resize(need);
        libyuv::RGB24ToARGB(frame.data, srcStride, turn.data(), g.frameWidth * 4, g.frameWidth,
                            g.frameHeight);
        libyuv::ARGBRotate(turn.data(), g.frameWidth * 4, origin, stride, g.frameWidth, g.frameHeight,
                           modeOf(g.rotation));
    }
    // A new QImage is uninitialised and a reused one holds older pixels, so the margins are
    // painted for each frame.
    if (g.canvas) {
        fillBlack(out, 0, g.offset);
        fillBlack(out, g.offset + g.width, g.canvasWidth);
    }
    return true;
}

// Largest size with the image's aspect ratio that fits the widget, enlarging small images too.
// 1920x1080 in 1000x800 gives 1000x562. Division rounds down, so a very thin image can end with a
// side of 0, which the scaling functions refuse as empty.
QSize fitSize(const QSize& image, const QSize& widget)
{
    const int64_t iw = image.width(), ih = image.height();
    const int64_t ww = widget.width(), wh = widget.height();
    if (iw <= 0 || ih <= 0 || ww <= 0 || wh <= 0) return QSize();
    int64_t w, h;
    if (ww < iw && wh >= ih) {
        w = ww;
        h = ih * ww / iw;
    } else if (ww >= iw && wh < ih) {
        w = iw * wh / ih;
        h = wh;
    } else if (ww < iw && wh < ih) {
        const int64_t c = ih * ww / iw;
        if (wh < c) {
            w = iw * wh / ih;
            h = wh;
        } else {
            w = ww;
            h = c;
        }
    } else {
        // The image is no larger than the widget either way: fill the height unless the width that
        // needs is too much. 640x360 in 1000x1000 would need 1777, so the width decides and the
        // result is 1000x562.
        const int64_t c = iw * wh / ih;
        if (ww < c) {
            w = ww;
            h = ih * ww / iw;
        } else {
            w = c;
            h = wh;
        }
    }
    return QSize(static_cast<int>(w), static_cast<int>(h));
}

// Goes negative when the picture is larger than the widget, which crops it evenly on both sides.
// 1000x562 in 1000x800 starts at (0, 119).
QPoint paintOrigin(const QSize& picture, const QSize& widget)
{
    return QPoint((widget.width() - picture.width()) >> 1, (widget.height() - picture.height()) >> 1);
}

QImage scaleTo(const QImage& image, const QSize& size)
{
    if (image.isNull() || size.isEmpty()) return QImage();
    const QImage src =
        image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    // With no scaling needed the result shares its pixels with the source through QImage's
    // implicit sharing.
    if (src.size() == size) return src;
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull()) return out;
    libyuv::ARGBScale(src.constBits(), src.bytesPerLine(), src.width(), src.height(), out.bits(),
                      out.bytesPerLine(), size.width(), size.height(), libyuv::kFilterBox);
    return out;
}

// Unlike scaleTo this converts no formats and refuses anything but RGB32. It writes into the
// caller's image, so repeated calls at one size need no new allocation.
bool scaleInto(const QImage& image, const QSize& size, QImage& out)
{
    if (image.isNull() || size.isEmpty() || image.format() != QImage::Format_RGB32) return false;
    if (out.size() != size || out.format() != QImage::Format_RGB32 || !out.isDetached())
        out = QImage(size, QImage::Format_RGB32);
    if (out.isNull()) return false;
    if (size == image.size()) {
        // Copied row by row into out's own memory, as the two images may have different row
        // strides.
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(out.scanLine(y), image.constScanLine(y), static_cast<size_t>(size.width()) * 4);
        return true;
    }
    libyuv::ARGBScale(image.constBits(), image.bytesPerLine(), image.width(), image.height(), out.bits(),
                      out.bytesPerLine(), size.width(), size.height(), libyuv::kFilterBox);
    return true;
}

FrameStamp stampOf(const SdkVideoFrame& frame)
{
    FrameStamp s;
    s.width = frame.width;
    s.height = frame.height;
    // The stamp is read from the first 16 bytes of the pixel data, two 8-byte values in host byte
    // order. A shorter frame yields only its size. memcpy is used because the data need not be
    // aligned for 64-bit reads.
    if (!frame.data || frame.dataSize < 16) return s;
    std::memcpy(&s.counter, frame.data, 8);
    std::memcpy(&s.captureNs, frame.data + 8, 8);
    return s;
}

}  // namespace ynplayer
