#pragma once

#include "pictures/PictureBytes.h"
#include "pictures/PictureFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// The layout of a Windows bitmap, from its headers.
struct TBitmapLayout {
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    bool TopDown = false; // rows stored from the top
    std::int64_t BitsPerPixel = 0;
    std::uint32_t Compression = 0; // 0 none, 3 and 6 bit fields, 1 and 2 run-length
    std::int64_t PixelOffset = 0;  // where the first stored row begins
    std::int64_t Stride = 0;       // bytes a stored row

    // The file size the pixel data needs; 0 when compression leaves it open,
    // the largest int64 when the header's sizes overflow 64 bits.
    std::int64_t UncompressedBytes() const;
};

// The first bytes of a bitmap that BitmapLayout reads.
inline constexpr std::size_t BitmapHeadSize = 64;

// The layout given by the first bytes of a file, when they are a bitmap's
// headers that make sense.
std::optional<TBitmapLayout> BitmapLayout(std::span<const std::uint8_t> Head);

// File's picture when it is a plain bitmap: uncompressed, 24 or 32 bits a
// pixel, complete, of a sensible size. Its rows are read from the file one at
// a time as they are asked for (most of a picture never is), the pixels Qt's
// reader gives. Null for any other picture. Raises Exception, naming the file,
// for a bitmap of any kind whose size passes the picture limit.
std::unique_ptr<TPictureFile> OpenPlainBitmap(std::unique_ptr<TPictureBytes>& Bytes,
                                              const std::string& File);
