#pragma once

#include "decode/ReadBarcode.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace TestSupport {

// Pixels a module to zint's --scale for raster output (zint draws 2 pixels a
// module at scale 1).
QString ZintScale(int PixelsPerModule);

// Runs zint with Arguments, writing the BMP Name into the tests' picture folder,
// and returns the picture converted to 24-bit blue-green-red rows. Fails the
// calling test (and returns a null image) when zint fails.
QImage ZintPicture(const QStringList& Arguments, const QString& Name);

// The path in the tests' picture folder for a file called Name. Each test
// process has a folder of its own, removed when the process ends, so that
// tests run in parallel never read a file another is writing.
QString PicturePath(const QString& Name);

// The cells of the picture's middle row, across its whole width.
TBarcodeData SampleMiddleRow(const QImage& Picture);

} // namespace TestSupport
