#pragma once
// Turns a composed picture (32-bit BGRA in memory, premultiplied over black: the
// channels are taken as they are) into the 4:2:0 planes video encoders take,
// BT.709 colours in the limited (16-235) range. Chroma is the mean of each 2 x 2
// block. Written for the render command's encoder thread, where a general
// converter spent more time than composing the comments.
#include <cstdint>

namespace lumaflux::recording {

struct YuvPlanes {
    uint8_t* data[3]; // Y, Cb, Cr
    int linesize[3];  // bytes from one row to the next
};

// width x height pixels from `bgra` (rows `stride` bytes apart) into `out`, whose
// chroma planes hold (width + 1) / 2 x (height + 1) / 2 samples.
void convertBgraToYuv420(const uint8_t* bgra, int stride, int width, int height, const YuvPlanes& out);

} // namespace lumaflux::recording
