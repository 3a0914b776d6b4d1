#include "pictures/qt/PictureSource.h"

#include "pictures/qt/OnWhite.h"

#include "base/PictureLimits.h"

#include "base/Exception.h"
#include "base/Pixels.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// All of standard input, refused once it passes the allocation limit.
QByteArray ReadStandardInput()
{
    QFile Input;
    if (!Input.open(stdin, QIODevice::ReadOnly))
        RaisePictureError("-", "cannot read standard input");
    QByteArray Bytes;
    const qint64 Limit = PictureByteLimit;
    constexpr qint64 Chunk = 1 << 20;
    while (true) {
        const QByteArray Read = Input.read(Chunk);
        if (Read.isEmpty())
            break;
        if (Bytes.size() + Read.size() > Limit)
            RaisePictureError("-", QString("standard input holds more than %1 MB, the most a "
                                           "picture may take")
                                       .arg(PictureLimitMegabytes));
        Bytes += Read;
    }
    return Bytes;
}

} // namespace

TPictureSource::TPictureSource(const std::string& File)
{
    if (File == "-") {
        FBytes = ReadStandardInput();
        FDevice = std::make_unique<QBuffer>(&FBytes);
        FDevice->open(QIODevice::ReadOnly);
    } else {
        FDevice = OpenPictureFile(File);
    }
    FPicture = ReadPicture(*FDevice, File, nullptr);
    // One bit a pixel is read as a palette of two colours, an index a byte.
    if (FPicture.format() == QImage::Format_Mono || FPicture.format() == QImage::Format_MonoLSB)
        FPicture = FPicture.convertToFormat(QImage::Format_Indexed8);
    FWidth = FPicture.width();
    FColumns = FWidth;
    FHeight = FPicture.height();
}

TPictureSource::~TPictureSource() = default;

const std::uint8_t* TPictureSource::Row(std::int32_t Y)
{
    if (const std::uint8_t* Alone = RowAlone(Y))
        return Alone;
    // One row is converted alone (most reads need only the middle row); a
    // reader that asks for a second converts the whole picture once. Either
    // way each pixel is composed onto white the same way.
    if (!FWhole.isNull())
        return FWhole.constScanLine(Y);
    if (FRowsRead++ == 0) {
        FRow = OnWhite(FPicture.copy(0, Y, FWidth, 1));
        return FRow.constScanLine(0);
    }
    FWhole = OnWhite(FPicture);
    return FWhole.constScanLine(Y);
}

// In the formats Qt's readers give most, rows are converted alone, as read, and
// whole pictures are never converted: opaque 32-bit RGB (JPEG, PNG and the
// rest) and 8-bit gray (gray PNG and TIFF) need no composing, and a palette's
// 8-bit indices (PNG and GIF) take their colours from the palette composed
// onto white once, since each pixel's composing depends on its colour alone.
// Null for other formats.
const std::uint8_t* TPictureSource::RowAlone(std::int32_t Y)
{
    const auto Format = FPicture.format();
    const bool Palette = Format == QImage::Format_Indexed8;
    if (Format != QImage::Format_RGB32 && Format != QImage::Format_Grayscale8 && !Palette)
        return nullptr;
    const auto Columns = static_cast<std::size_t>(std::min(FColumns, FWidth));
    FPlain.resize(3 * Columns);
    std::uint8_t* Out = FPlain.data();
    if (Format == QImage::Format_RGB32) {
        const auto* In = reinterpret_cast<const QRgb*>(FPicture.constScanLine(Y));
        for (std::size_t X = 0; X < Columns; ++X, Out += 3) {
            Out[0] = static_cast<std::uint8_t>(qBlue(In[X]));
            Out[1] = static_cast<std::uint8_t>(qGreen(In[X]));
            Out[2] = static_cast<std::uint8_t>(qRed(In[X]));
        }
    } else if (Palette) {
        IndicesToPixels(FPicture.constScanLine(Y), PaletteColours(), Columns, Out);
    } else {
        GrayToPixels(FPicture.constScanLine(Y), Columns, Out);
    }
    return FPlain.data();
}

// Each index of a palette's colours converted as a whole picture's pixels would
// be, those past the end of a short palette included, in 24-bit pixels.
const std::uint8_t* TPictureSource::PaletteColours()
{
    if (FPalette.isNull()) {
        // Qt's conversions give an index past a short palette's end no colour
        // of its own (black, or transparent where the palette has alpha),
        // but its painter reads the palette at every index unchecked: the
        // palette is filled up to every index with the colour the
        // conversions give.
        QList<QRgb> Colours = FPicture.colorTable();
        if (Colours.size() < 256)
            Colours.resize(256, FPicture.hasAlphaChannel() ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
        QImage Indices(256, 1, QImage::Format_Indexed8);
        Indices.setColorTable(Colours);
        for (std::int32_t Index = 0; Index < 256; ++Index)
            Indices.scanLine(0)[Index] = static_cast<std::uint8_t>(Index);
        FPalette = OnWhite(Indices);
    }
    return FPalette.constScanLine(0);
}

// The gray levels of the formats Qt's readers give most come straight from the
// picture: 8-bit gray is its own, a palette's from its colours' gray levels,
// 32-bit RGB from each pixel, without the 24-bit row between.
const std::uint8_t* TPictureSource::GrayLevels(std::int32_t Y)
{
    const auto Format = FPicture.format();
    if (Format == QImage::Format_Grayscale8)
        return FPicture.constScanLine(Y);
    const auto Columns = static_cast<std::size_t>(std::min(FColumns, FWidth));
    FGray.resize(Columns);
    if (Format == QImage::Format_Indexed8) {
        if (!FPaletteGrays)
            FPaletteGrays = GraysOfColours(PaletteColours());
        IndicesToGray(FPicture.constScanLine(Y), FPaletteGrays->data(), Columns, FGray.data());
    } else if (Format == QImage::Format_RGB32) {
        const auto* In = reinterpret_cast<const QRgb*>(FPicture.constScanLine(Y));
        for (std::size_t X = 0; X < Columns; ++X)
            FGray[X] = Luma(static_cast<std::uint8_t>(qBlue(In[X])),
                            static_cast<std::uint8_t>(qGreen(In[X])),
                            static_cast<std::uint8_t>(qRed(In[X])));
    } else {
        GrayRow(Row(Y), 0, static_cast<std::int32_t>(Columns), FGray);
    }
    return FGray.data();
}
