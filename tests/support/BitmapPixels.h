#pragma once

#include "toolkit/Graphics.h"

namespace TestSupport {

// The colour of pixel (X, Y) of a 24-bit bitmap.
inline TColor PixelAt(const TBitmap& Bitmap, int X, int Y)
{
    const std::uint8_t* Pixel = Bitmap.ScanLine(Y) + 3 * X;
    return TColor(Pixel[2], Pixel[1], Pixel[0]);
}

} // namespace TestSupport
