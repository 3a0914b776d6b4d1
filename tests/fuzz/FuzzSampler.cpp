// The sampler on arbitrary rows, with Left and Right inside the guarantees,
// against the gray level as the x87 extended format computes it (where long
// double is that format). Columns beyond 10921 must raise the range error
// after every earlier cell has been written.

#include "base/Exception.h"
#include "reading/ScanLine.h"
#include "tests/support/ExtendedGray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

std::int32_t Column(const std::uint8_t* Bytes, std::int32_t Width)
{
    std::uint32_t Value;
    std::memcpy(&Value, Bytes, 4);
    return static_cast<std::int32_t>(Value % static_cast<std::uint32_t>(Width + 1));
}

} // namespace

// Bytes 0-1: the row's width, 1 to 12,000 columns; bytes 2-5 and 6-9: Left and
// Right; the rest: pixels, repeated to fill the row.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 10)
        return 0;
    const std::int32_t Width = 1 + (Data[0] | Data[1] << 8) % 12000;
    const std::int32_t Left = Column(Data + 2, Width), Right = Column(Data + 6, Width);
    if (Left == Right)
        return 0;
    const std::uint8_t* Pixels = Data + 10;
    const std::size_t PixelBytes = Size - 10;
    std::vector<std::uint8_t> Row(3 * static_cast<std::size_t>(Width), 255);
    for (std::size_t I = 0; I < Row.size() && PixelBytes > 0; ++I)
        Row[I] = Pixels[I % PixelBytes];

    TBarcodeData Cells(Data[0] % 32, 7); // earlier contents of the caller's array
    bool Raised = false;
    try {
        SampleScanLine(Row.data(), Left, Right, Cells);
    } catch (const ERangeError&) {
        Raised = true;
    }
    if (Right < Left) {
        if (!Cells.empty() || Raised)
            std::abort();
        return 0;
    }
    if (Raised != (Right > 10922) || Cells.size() != static_cast<std::size_t>(Right - Left))
        std::abort();
    if (std::numeric_limits<long double>::digits != 64)
        return 0;
    for (std::int32_t X = Left; X < std::min(Right, 10922); ++X) {
        const std::uint8_t* Pixel = &Row[3 * static_cast<std::size_t>(X)];
        if (Cells[X - Left] != TestSupport::ExtendedFormatSaysDark(Pixel[2], Pixel[1], Pixel[0]))
            std::abort();
    }
    return 0;
}
