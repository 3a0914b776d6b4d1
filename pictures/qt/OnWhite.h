#pragma once

#include <QImage>

// Picture in 24-bit pixels (Format_BGR888: blue, green, red), composed onto
// white as Qt's painter composes it where the picture has alpha. The window's
// bitmaps and barcode-scan's pictures are both made by this one conversion, so
// both read the same pixels.
QImage OnWhite(const QImage& Picture);
