#pragma once
// What one video frame of the room becomes on the screen: the checks a frame
// passes before any byte of it is copied, the picture's geometry (rotation,
// the pillarbox canvas that keeps portrait pictures upright in a wide area,
// the fit into a player), the in-memory BMP the picture was first specified
// as, and the fast road that gives the same pixels with libyuv without
// encoding and decoding a file per frame.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <vector>

#include "YnPeerRecords.h"

namespace ynplayer {

// No side of a frame or of its canvas is larger: a bound on what a peer's
// frame may make us allocate.
constexpr uint32_t kMaxSide = 8192;

// A canvas holds at most this many pixels, and at most kMaxCanvasGrowth
// times the picture's own (a 9:16 portrait needs about 3.2 times).
constexpr uint64_t kMaxCanvasPixels = 3840 * 2160;
constexpr uint64_t kMaxCanvasGrowth = 4;

// The picture of a usable frame.
struct FrameGeometry
{
    int frameWidth = 0;  // as it arrives
    int frameHeight = 0;
    int rotation = 0;  // quarter turns clockwise, 0..3
    int width = 0;     // displayed, after rotation
    int height = 0;
    int canvasWidth = 0;  // width of the picture handed on (>= width, a multiple of 4 when widened)
    bool canvas = false;  // the picture is centred in a wider black canvas
    int offset = 0;       // first column of the picture in the canvas
};

// Sides 1..kMaxSide, rotation 0..3, pixels present and dataSize at least
// width * height * 3 (in 64 bits). A frame failing any check is unusable.
bool checkFrame(const SdkVideoFrame* frame, FrameGeometry* geometry);

// Canvas rule: a portrait picture (w < h) is widened to h * h / w, and every
// width that is not a multiple of 4 is rounded up; the canvas is at most
// kMaxSide wide and bounded in pixels by kMaxCanvasPixels and
// kMaxCanvasGrowth times the picture (never narrower than the picture).
FrameGeometry geometryOf(uint32_t width, uint32_t height, int rotation);

// The frame as a 24-bit BMP file in memory (rotated, on its canvas, rows top
// first under a negative height); empty for an unusable frame.
QByteArray buildBmp(const SdkVideoFrame& frame);

// The same picture (canvasWidth x height) as an RGB32 image, converted with
// libyuv straight from the frame. Writes into `out` when it has the right
// size and format and is not shared, else into a new image.
bool buildCanvas(const SdkVideoFrame& frame, const FrameGeometry& geometry, QImage& out);

// The largest size of the image's proportions inside a widget (integer
// arithmetic; small images are enlarged).
QSize fitSize(const QSize& image, const QSize& widget);
// Where a picture of `picture` size is painted, centred in `widget`.
QPoint paintOrigin(const QSize& picture, const QSize& widget);

// The image scaled to `size` with libyuv's box filter (an RGB32 image).
QImage scaleTo(const QImage& image, const QSize& size);
// The same into `out`, which is reused when it has the size, is RGB32 and is
// not shared (else replaced by a new image).
bool scaleInto(const QImage& image, const QSize& size, QImage& out);

// The AV stand-in writes its frame counter and capture time (steady clock,
// ns) into the first 16 bytes; kept beside each picture so that order and
// latency can be measured. Zero when the frame is shorter.
struct FrameStamp
{
    uint64_t counter = 0;
    uint64_t captureNs = 0;
    uint32_t width = 0;  // the frame's own size, before rotation
    uint32_t height = 0;
};
FrameStamp stampOf(const SdkVideoFrame& frame);

}  // namespace ynplayer
