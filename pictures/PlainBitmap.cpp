/*
 * Turns a Windows bitmap's headers into a layout and, when the pixels are stored plainly, serves
 * them straight from the file. OpenPlainBitmap decides once, from the first bytes and the file's
 * size, whether a picture qualifies. After that each row is located by arithmetic and read on
 * request, with no row kept beyond the latest.
 */
#include "pictures/PlainBitmap.h"

#include "base/Exception.h"
#include "base/PictureLimits.h"
#include "base/Pixels.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Reads a little-endian number, highest byte first, in unsigned arithmetic; the final cast
// restores the sign, so FF FF FF FF as int32 gives -1. The caller must have checked that Offset +
// sizeof(T) lies within Bytes.
template <typename T> T Little(std::span<const std::uint8_t> Bytes, std::size_t Offset)
{
    std::make_unsigned_t<T> Value = 0;
    for (std::size_t I = sizeof(T); I-- > 0;)
        Value = static_cast<std::make_unsigned_t<T>>(Value << 8 | Bytes[Offset + I]);
    return static_cast<T>(Value);
}

class TPlainBitmap final : public TPictureFile {
  public:
    TPlainBitmap(std::unique_ptr<TPictureBytes> Bytes, const TBitmapLayout& Layout)
        : FBytes(std::move(Bytes)), FLayout(Layout),
          FWidth(static_cast<std::int32_t>(Layout.Width)),
          FHeight(static_cast<std::int32_t>(Layout.Height)), FColumns(FWidth)
    {
    }

    std::int32_t Width() const override { return FWidth; }
    std::int32_t Height() const override { return FHeight; }

    const std::uint8_t* Row(std::int32_t Y) override
    {
        // Bitmaps usually store the bottom row first: of 10 rows, row 0 is then stored row 9.
        const std::int64_t Stored = FLayout.TopDown ? Y : FLayout.Height - 1 - Y;
        const auto BytesPerPixel = static_cast<std::size_t>(FLayout.BitsPerPixel / 8);
        const auto Columns = static_cast<std::size_t>(FColumns);
        FStored.resize(BytesPerPixel * Columns);
        // The size was checked at opening, so a short read here means that the file has shrunk
        // since.
        if (FBytes->ReadAt(FLayout.PixelOffset + FLayout.Stride * Stored, FStored.data(),
                           FStored.size()) != FStored.size())
            throw Exception("cannot read row " + std::to_string(Y));
        FPixels.resize(3 * Columns);
        // Stored pixels are already blue-green-red; the fourth byte of a 32-bit pixel is dropped,
        // not taken as opacity.
        for (std::size_t X = 0; X < Columns; ++X)
            std::memcpy(&FPixels[3 * X], &FStored[BytesPerPixel * X], 3);
        return FPixels.data();
    }

    const std::uint8_t* GrayLevels(std::int32_t Y) override
    {
        // Goes through Row, so it also overwrites the pixels an earlier Row call returned.
        GrayRow(Row(Y), 0, FColumns, FGray);
        return FGray.data();
    }

    // Rows are read and held only up to End.
    void LimitColumns(std::int32_t End) override { FColumns = End; }

  private:
    std::unique_ptr<TPictureBytes> FBytes;
    TBitmapLayout FLayout;
    std::int32_t FWidth, FHeight;
    std::int32_t FColumns; // the columns a row holds: the width, or fewer when limited
    std::vector<std::uint8_t> FStored, FPixels, FGray;
};

} // namespace

std::optional<TBitmapLayout> BitmapLayout(std::span<const std::uint8_t> Head)
{
    // 26 bytes reach the end of the 12-byte header's last field, 24 + 2; the longer header needs
    // 34, for the compression at 30.
    if (Head.size() < 26 || Head[0] != 'B' || Head[1] != 'M')
        return std::nullopt;
    TBitmapLayout Layout;
    Layout.PixelOffset = Little<std::uint32_t>(Head, 10);
    const std::uint32_t InfoSize = Little<std::uint32_t>(Head, 14);
    // This oldest header has unsigned 16-bit sizes and neither compression nor top-down rows, so
    // those keep their defaults.
    if (InfoSize == 12) {
        Layout.Width = Little<std::uint16_t>(Head, 18);
        Layout.Height = Little<std::uint16_t>(Head, 20);
        Layout.BitsPerPixel = Little<std::uint16_t>(Head, 24);
    } else if (InfoSize >= 40 && Head.size() >= 34) {
        Layout.Width = Little<std::int32_t>(Head, 18);
        const std::int32_t Height = Little<std::int32_t>(Head, 22);
        Layout.TopDown = Height < 0;
        // Widened before the sign is dropped, since the lowest int32 has no positive counterpart
        // in 32 bits.
        Layout.Height = std::llabs(std::int64_t{Height});
        Layout.BitsPerPixel = Little<std::uint16_t>(Head, 28);
        Layout.Compression = Little<std::uint32_t>(Head, 30);
    } else {
        return std::nullopt;
    }
    if (Layout.Width <= 0 || Layout.BitsPerPixel <= 0 || Layout.BitsPerPixel > 32)
        return std::nullopt;
    // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 groups, 16 bytes for 15 used.
    Layout.Stride = (Layout.Width * Layout.BitsPerPixel + 31) / 32 * 4;
    return Layout;
}

std::int64_t TBitmapLayout::UncompressedBytes() const
{
    constexpr std::uint32_t Rgb = 0, BitFields = 3, AlphaBitFields = 6;
    if (Compression != Rgb && Compression != BitFields && Compression != AlphaBitFields)
        return 0;
    // A lying header can ask for more than 64 bits can count.
    std::int64_t Pixels, Total;
    // The largest int64 exceeds what a real file holds, so the size comparison in OpenPlainBitmap
    // then fails.
    if (__builtin_mul_overflow(Stride, Height, &Pixels) ||
        __builtin_add_overflow(PixelOffset, Pixels, &Total))
        return std::numeric_limits<std::int64_t>::max();
    return Total;
}

std::unique_ptr<TPictureFile> OpenPlainBitmap(std::unique_ptr<TPictureBytes>& Bytes,
                                              const std::string& File)
{
    std::uint8_t Head[BitmapHeadSize];
    const std::size_t Read = Bytes->ReadAt(0, Head, sizeof Head);
    const auto Layout = BitmapLayout({Head, Read});
    if (!Layout)
        return nullptr;
    // Held to the limit of a decoded picture, as Qt's readers hold every
    // other format, though read row by row.
    if (!PictureFitsLimit(Layout->Width, Layout->Height))
        RaisePictureError(File, PictureTooLarge(Layout->Width, Layout->Height));
    // The width's bound keeps 4 bytes a pixel within int32, the height's makes its narrowing
    // lossless. A height of 0 passes BitmapLayout and is turned away here. At 800 x 600 and 24
    // bits with pixels from byte 54, the file must hold 54 + 2400 * 600 = 1440054 bytes.
    const bool Plain =
        Layout->Compression == 0 && (Layout->BitsPerPixel == 24 || Layout->BitsPerPixel == 32) &&
        Layout->Height > 0 && Layout->Width <= std::numeric_limits<std::int32_t>::max() / 4 &&
        Layout->Height <= std::numeric_limits<std::int32_t>::max() &&
        Bytes->Size() >= Layout->UncompressedBytes();
    if (!Plain)
        return nullptr;
    // Bytes is taken over only here; after a null result the caller still owns it and can go on
    // reading.
    return std::make_unique<TPlainBitmap>(std::move(Bytes), *Layout);
}
