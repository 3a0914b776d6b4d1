#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Pixel conversions shared by the picture readers and the reading path. A
// pixel is 24 bits: blue, green, red.

// The gray level of a pixel: ITU-R BT.601 luma in 8-bit fixed point. The
// weights sum to 256, so white stays 255 and a gray pixel keeps its level.
constexpr std::int32_t LumaBlue = 29, LumaGreen = 150, LumaRed = 77;
static_assert(LumaBlue + LumaGreen + LumaRed == 256);
constexpr std::uint8_t Luma(std::uint8_t Blue, std::uint8_t Green, std::uint8_t Red)
{
    return static_cast<std::uint8_t>((LumaBlue * Blue + LumaGreen * Green + LumaRed * Red) >> 8);
}

// The gray levels of pixels Left .. Right - 1 of a row of 24-bit pixels, into
// Gray (resized). Right <= Left leaves Gray empty.
inline void GrayRow(const std::uint8_t* Pixels, std::int32_t Left, std::int32_t Right,
                    std::vector<std::uint8_t>& Gray)
{
    Gray.resize(Right > Left ? static_cast<std::size_t>(Right - Left) : 0);
    const std::uint8_t* Pixel = Pixels + 3 * static_cast<std::ptrdiff_t>(Left);
    for (std::size_t X = 0; X < Gray.size(); ++X, Pixel += 3)
        Gray[X] = Luma(Pixel[0], Pixel[1], Pixel[2]);
}

// The conversions the picture readers make from a row of a byte a pixel into
// what the reading path takes. Colours is a palette of 256 entries of 24-bit
// pixels, already composed onto white; Grays their gray levels.

// 8-bit gray levels as 24-bit pixels.
inline void GrayToPixels(const std::uint8_t* Gray, std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Out += 3)
        Out[0] = Out[1] = Out[2] = Gray[X];
}

// Red, green and blue, as files hold them, as 24-bit pixels.
inline void RgbToPixels(const std::uint8_t* Rgb, std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Rgb += 3, Out += 3) {
        Out[0] = Rgb[2];
        Out[1] = Rgb[1];
        Out[2] = Rgb[0];
    }
}

// Luma's three products, a table a colour: three lookups cost less than
// three multiplications.
struct TLumaProducts {
    std::array<std::uint16_t, 256> Blue, Green, Red;
};
inline constexpr TLumaProducts LumaProducts = [] {
    TLumaProducts Products{};
    for (std::uint16_t Level = 0; Level < 256; ++Level) {
        Products.Blue[Level] = static_cast<std::uint16_t>(LumaBlue * Level);
        Products.Green[Level] = static_cast<std::uint16_t>(LumaGreen * Level);
        Products.Red[Level] = static_cast<std::uint16_t>(LumaRed * Level);
    }
    return Products;
}();

// Red, green and blue as gray levels: Luma's.
inline void RgbToGray(const std::uint8_t* Rgb, std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Rgb += 3)
        Out[X] = static_cast<std::uint8_t>(
            (LumaProducts.Red[Rgb[0]] + LumaProducts.Green[Rgb[1]] + LumaProducts.Blue[Rgb[2]]) >>
            8);
}

// Palette indices as 24-bit pixels.
inline void IndicesToPixels(const std::uint8_t* Indices, const std::uint8_t* Colours,
                            std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Out += 3)
        std::memcpy(Out, Colours + 3 * std::size_t{Indices[X]}, 3);
}

// Palette indices as gray levels: four at a time, the loop's own work
// spread over four lookups.
inline void IndicesToGray(const std::uint8_t* Indices, const std::uint8_t* Grays,
                          std::size_t Columns, std::uint8_t* Out)
{
    std::size_t X = 0;
    for (; X + 4 <= Columns; X += 4) {
        Out[X] = Grays[Indices[X]];
        Out[X + 1] = Grays[Indices[X + 1]];
        Out[X + 2] = Grays[Indices[X + 2]];
        Out[X + 3] = Grays[Indices[X + 3]];
    }
    for (; X < Columns; ++X)
        Out[X] = Grays[Indices[X]];
}

// The gray levels of a palette's colours.
inline std::array<std::uint8_t, 256> GraysOfColours(const std::uint8_t* Colours)
{
    std::array<std::uint8_t, 256> Grays{};
    for (std::size_t Index = 0; Index < Grays.size(); ++Index, Colours += 3)
        Grays[Index] = Luma(Colours[0], Colours[1], Colours[2]);
    return Grays;
}
