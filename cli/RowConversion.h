#pragma once

#include "decode/TolerantRow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The conversions both picture sources make from a row of a byte a pixel into
// what the reading path takes. Colours is a palette of 256 entries of 24-bit
// blue-green-red pixels, already composed onto white; Grays their gray levels.

// 8-bit gray levels as 24-bit pixels.
inline void GrayToPixels(const std::uint8_t* Gray, std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Out += 3)
        Out[0] = Out[1] = Out[2] = Gray[X];
}

// Palette indices as 24-bit pixels.
inline void IndicesToPixels(const std::uint8_t* Indices, const std::uint8_t* Colours,
                            std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X, Out += 3)
        std::memcpy(Out, Colours + 3 * std::size_t{Indices[X]}, 3);
}

// Palette indices as gray levels.
inline void IndicesToGray(const std::uint8_t* Indices, const std::uint8_t* Grays,
                          std::size_t Columns, std::uint8_t* Out)
{
    for (std::size_t X = 0; X < Columns; ++X)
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
