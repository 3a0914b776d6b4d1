/*
 * Checks how a row of 24-bit pixels becomes one cell a column, 1 for dark and 0 for light. Most
 * tests build a small row with RowOf, sample columns from Left up to but not including Right, and
 * compare the caller's vector with the expected cells. The last one fills its row directly and
 * compares each colour with a reference computed in extended precision.
 */
#include "reading/ScanLine.h"
#include "base/Exception.h"
#include "tests/support/ExtendedGray.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct TPixel {
    std::uint8_t Red, Green, Blue;
};

// A row of 24-bit pixels in blue, green, red byte order.
std::vector<std::uint8_t> RowOf(const std::vector<TPixel>& Pixels)
{
    std::vector<std::uint8_t> Row;
    for (const auto& P : Pixels)
        Row.insert(Row.end(), {P.Blue, P.Green, P.Red});
    return Row;
}

TEST(SampleScanLine, ClassifiesColoursAtTheThreshold)
{
    // Levels up to 126 are dark and from 127 on light, so the two neighbouring grays, 127 and 128,
    // pin the threshold from both sides.
    struct {
        const char* Name;
        TPixel Pixel;
        std::uint8_t Cell;
    } const Cases[] = {
        {"white, gray level 252", {255, 255, 255}, 0},
        {"black", {0, 0, 0}, 1},
        {"gray 127, level 126", {127, 127, 127}, 1},
        {"gray 128, level 127", {128, 128, 128}, 0},
        {"red, level 74", {255, 0, 0}, 1},
        {"green, level 149", {0, 255, 0}, 0},
        {"blue, level 29", {0, 0, 255}, 1},
        {"sum exactly 126.5 ties to 126", {0, 197, 97}, 1},
        {"sum 126.5 in decimal, above it in extended", {58, 154, 171}, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // White on both sides of the pixel shows up a read of the wrong column: only column 1 is
        // sampled.
        const auto Row = RowOf({{255, 255, 255}, Case.Pixel, {255, 255, 255}});
        TBarcodeData Cells;
        SampleScanLine(Row.data(), 1, 2, Cells);
        EXPECT_EQ(Cells, TBarcodeData{Case.Cell});
    }
}

TEST(SampleScanLine, ResizesTheCallersCells)
{
    std::vector<TPixel> Pixels(120, TPixel{0, 0, 0});
    for (std::size_t I = 0; I < Pixels.size(); I += 2)
        Pixels[I] = {255, 255, 255};
    const auto Row = RowOf(Pixels);

    // Starts longer than needed and full of 7s, so a stale cell or a kept length would show.
    TBarcodeData Cells(500, 7);
    SampleScanLine(Row.data(), 10, 110, Cells);
    ASSERT_EQ(Cells.size(), 100u);
    // Odd columns are black, and cell K comes from column 10 + K: cell 0 is column 10, white, and
    // cell 1 is column 11, black.
    for (std::size_t K = 0; K < Cells.size(); ++K)
        ASSERT_EQ(Cells[K], (10 + K) % 2) << "cell " << K;

    SampleScanLine(Row.data(), 5, 6, Cells);
    EXPECT_EQ(Cells, TBarcodeData{1}) << "column 5 alone";

    SampleScanLine(Row.data(), 6, 5, Cells);
    EXPECT_TRUE(Cells.empty()) << "Right < Left leaves an empty row";
}

TEST(SampleScanLine, RowIsBoundedAt32768Bytes)
{
    // The buffer holds 32790 bytes, so the bound is met before its end. Column 10921 ends at byte
    // 32765; column 10922 would need bytes 32766 to 32768, one too many.
    const auto Row = RowOf(std::vector<TPixel>(10930, TPixel{0, 0, 0}));
    TBarcodeData Cells;
    SampleScanLine(Row.data(), 0, 10922, Cells);
    EXPECT_EQ(Cells, TBarcodeData(10922, 1));

    Cells.assign(3, 0);
    try {
        SampleScanLine(Row.data(), 10920, 10930, Cells);
        ADD_FAILURE() << "column 10922 lies beyond the row";
    } catch (const ERangeError& Error) {
        EXPECT_EQ(Error.Message(), "Range check error");
    }
    EXPECT_EQ(Cells, (TBarcodeData{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "the columns before the error are written, the rest left as resizing made them";
}

TEST(SampleScanLine, AgreesWithTheExtendedFormatOnEveryColour)
{
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double is not the x87 extended format here";
    // Blue varies along the row, so one call samples 256 colours and 65536 calls cover them all.
    std::vector<std::uint8_t> Row(256 * 3);
    TBarcodeData Cells;
    for (int Red = 0; Red < 256; ++Red) {
        for (int Green = 0; Green < 256; ++Green) {
            for (int Blue = 0; Blue < 256; ++Blue) {
                Row[3 * Blue] = static_cast<std::uint8_t>(Blue);
                Row[3 * Blue + 1] = static_cast<std::uint8_t>(Green);
                Row[3 * Blue + 2] = static_cast<std::uint8_t>(Red);
            }
            SampleScanLine(Row.data(), 0, 256, Cells);
            for (int Blue = 0; Blue < 256; ++Blue)
                ASSERT_EQ(Cells[Blue], TestSupport::ExtendedFormatSaysDark(Red, Green, Blue))
                    << "R " << Red << " G " << Green << " B " << Blue;
        }
    }
}

} // namespace
