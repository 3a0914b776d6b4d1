#include "reading/ScanLine.h"

#include "base/Checked.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::int32_t RowBytes = 32768;
constexpr std::int32_t BytesPerPixel = 3;
// Column 10922's red byte has the index 32768, the first outside the row.
constexpr std::int32_t ReadableColumns = (RowBytes - 1 - 2) / BytesPerPixel + 1;
static_assert(ReadableColumns == SampledColumns);

// The gray weights in thousandths. Scaling by 1000 turns "the gray level rounds
// below 127", i.e. "the weighted sum is below 126.5", into an exact integer test.
constexpr std::int32_t RedWeight = 289;
constexpr std::int32_t GreenWeight = 586;
constexpr std::int32_t BlueWeight = 114;
constexpr std::int32_t DarkBelow = 126500;

struct TColour {
    std::uint8_t Red, Green, Blue;
};

// Of the 114 colours whose weighted sum is exactly 126.5, these 14 are light:
// in the extended format their sum rounds to just above 126.5, so the gray
// level is 127. The other 100 round to exactly 126.5, which ties to the even
// 126: dark. Derived by evaluating all 16,777,216 colours in the extended
// format; the exhaustive test of the sampler re-derives it.
constexpr std::array<TColour, 14> LightTies = {{
    {58, 154, 171},
    {60, 182, 22},
    {66, 152, 161},
    {68, 180, 12},
    {74, 150, 151},
    {76, 178, 2},
    {166, 127, 36},
    {174, 125, 26},
    {182, 123, 16},
    {224, 84, 110},
    {230, 54, 249},
    {232, 82, 100},
    {240, 80, 90},
    {248, 78, 80},
}};

constexpr bool AllAreTies()
{
    for (const auto& C : LightTies)
        if (RedWeight * C.Red + GreenWeight * C.Green + BlueWeight * C.Blue != DarkBelow)
            return false;
    return true;
}
static_assert(AllAreTies());

bool IsLightTie(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue)
{
    return std::any_of(LightTies.begin(), LightTies.end(), [&](const TColour& C) {
        return C.Red == Red && C.Green == Green && C.Blue == Blue;
    });
}

std::int32_t WeightedSum(const std::uint8_t* Pixel)
{
    return RedWeight * Pixel[2] + GreenWeight * Pixel[1] + BlueWeight * Pixel[0];
}

// Writes Count cells from the pixels at Pixels. The main loop is branch-free so
// that it vectorises, with AVX2 where the processor has it; the rare exact ties
// are settled in a second pass.
__attribute__((target_clones("avx2", "default"))) void
SampleColumns(const std::uint8_t* Pixels, std::int32_t Count, std::uint8_t* Cells)
{
    unsigned AnyTie = 0;
    for (std::int32_t I = 0; I < Count; ++I) {
        const std::int32_t Sum = WeightedSum(Pixels + BytesPerPixel * I);
        Cells[I] = Sum < DarkBelow;
        AnyTie |= Sum == DarkBelow;
    }
    if (AnyTie == 0)
        return;
    for (std::int32_t I = 0; I < Count; ++I) {
        const std::uint8_t* Pixel = Pixels + BytesPerPixel * I;
        if (WeightedSum(Pixel) == DarkBelow)
            Cells[I] = !IsLightTie(Pixel[2], Pixel[1], Pixel[0]);
    }
}

} // namespace

void SampleScanLine(const std::uint8_t* Row, std::int32_t Left, std::int32_t Right,
                    TBarcodeData& Cells)
{
    if (Right <= Left) {
        Cells.clear();
        return;
    }
    Cells.resize(static_cast<std::size_t>(Checked::Sub(Right, Left)));
    if (Left < 0)
        throw ERangeError();
    const std::int32_t End = std::min(Right, ReadableColumns);
    if (Left < End)
        SampleColumns(Row + BytesPerPixel * Left, End - Left, Cells.data());
    if (Right > ReadableColumns)
        throw ERangeError();
}
