#pragma once

#include <cstdint>
#include <string>

// The most memory one picture may take once decoded, in bytes, counted at four
// bytes a pixel whatever its format (as Qt's readers count it before they
// decode). Every path that reads a picture holds it to this limit, so that a
// picture one path refuses, every path refuses: Qt's readers are set to it,
// and the readers of our own refuse what it would refuse.
inline constexpr std::int64_t PictureByteLimit = 128LL * 1024 * 1024;
inline constexpr std::int64_t PictureLimitMegabytes = PictureByteLimit / (1024 * 1024);
inline constexpr std::int64_t PictureBytesPerPixel = 4;

// Whether a picture of Width x Height pixels stays within PictureByteLimit.
// Sizes that are not positive are left to the readers, which refuse them.
constexpr bool PictureFitsLimit(std::int64_t Width, std::int64_t Height)
{
    return Width <= 0 || Height <= 0 ||
           (Width <= PictureByteLimit && Height <= PictureByteLimit / PictureBytesPerPixel / Width);
}

// Why a picture of Width x Height pixels is refused, as every reader says it.
inline std::string PictureTooLarge(std::int64_t Width, std::int64_t Height)
{
    return "the picture is too large: " + std::to_string(Width) + " x " + std::to_string(Height) +
           " pixels take more than " + std::to_string(PictureLimitMegabytes) + " MB";
}
