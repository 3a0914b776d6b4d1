#include "reading/ReadSelection.h"

#include "base/Exception.h"
#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace TestSupport;
using TStatus = TSelectionRead::TStatus;

// A picture of Height rows, each Width pixels: the rows from SymbolTop to
// SymbolBottom - 1 hold Runs at two pixels a module after 20 white pixels,
// the rest are white. Rows are counted as they are asked for.
class TSymbolPicture {
  public:
    TSymbolPicture(const TRuns& Runs, std::int32_t Width, std::int32_t Height,
                   std::int32_t SymbolTop, std::int32_t SymbolBottom)
        : FWidth(Width), FHeight(Height), FTop(SymbolTop), FBottom(SymbolBottom),
          FWhite(3 * static_cast<std::size_t>(Width), 255), FSymbol(FWhite)
    {
        std::size_t X = 20;
        for (std::size_t I = 0; I < Runs.size(); ++I)
            for (int D = 0; D < 2 * Runs[I] && X < static_cast<std::size_t>(Width); ++D, ++X)
                if (I % 2 == 0)
                    FSymbol[3 * X] = FSymbol[3 * X + 1] = FSymbol[3 * X + 2] = 0;
    }

    TPixelRows Rows()
    {
        return {FWidth, FHeight, [this](std::int32_t Y) {
                    Asked.push_back(Y);
                    return (Y >= FTop && Y < FBottom ? FSymbol : FWhite).data();
                }};
    }

    std::vector<std::int32_t> Asked;

  private:
    std::int32_t FWidth, FHeight, FTop, FBottom;
    std::vector<std::uint8_t> FWhite, FSymbol;
};

// What a selection reads: the row through its middle, clamped to the picture
// across and never beyond it down; each outcome with its reason.
TEST(ReadSelection, ReadsTheMiddleRowOfTheSelection)
{
    const TRuns Jan = JanRuns("4006381333931");
    const struct {
        const char* Reason;
        TRect Selection;
        TStatus Status;
        std::string Text;
        std::string_view Code;
        std::int32_t Left, Right, Row; // the clamped edges and the row read, when one is
    } Cases[] = {
        {"the symbol's rows",
         {0, 10, 300, 30},
         TStatus::Decoded,
         "4006381333931",
         "decoded",
         0,
         300,
         20},
        {"edges beyond the picture are clamped",
         {-50, 18, 900, 22},
         TStatus::Decoded,
         "4006381333931",
         "decoded",
         0,
         300,
         20},
        {"a middle row of white",
         {0, 0, 300, 8},
         TStatus::NotDecoded,
         "バーコードデータではありません。",
         "no-dark-pixel",
         0,
         300,
         4},
        {"the left half of the symbol",
         {0, 10, 120, 30},
         TStatus::NotDecoded,
         "JANではありません。",
         "jan-run-count",
         0,
         120,
         20},
        {"a one-row selection reads its row",
         {0, 12, 300, 12},
         TStatus::Decoded,
         "4006381333931",
         "decoded",
         0,
         300,
         12},
        {"the middle row below the picture",
         {0, 30, 300, 90},
         TStatus::NothingToScan,
         "",
         "nothing-to-scan",
         0,
         300,
         60},
        {"the middle row above the picture",
         {0, -90, 300, -30},
         TStatus::NothingToScan,
         "",
         "nothing-to-scan",
         0,
         300,
         -60},
        {"wholly beside the picture",
         {400, 10, 500, 30},
         TStatus::NothingToScan,
         "",
         "nothing-to-scan",
         400,
         300,
         0},
        {"no columns",
         {100, 10, 100, 30},
         TStatus::NothingToScan,
         "",
         "nothing-to-scan",
         100,
         100,
         0},
        {"a middle row beyond 32 bits",
         {0, INT_MAX - 1, 300, INT_MIN},
         TStatus::Error,
         "Integer overflow",
         "integer-overflow",
         0,
         300,
         0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        TSymbolPicture Picture(Jan, 300, 40, 10, 30);
        TBarcodeData Cells;
        const TSelectionRead Read =
            ReadSelection(Picture.Rows(), Case.Selection, TSymbology::Jan, Cells);
        EXPECT_EQ(Read.Status, Case.Status);
        EXPECT_EQ(Read.Text, Case.Text);
        EXPECT_EQ(Read.Reason, Case.Code);
        EXPECT_EQ(Read.Left, Case.Left);
        EXPECT_EQ(Read.Right, Case.Right);
        if (Case.Status != TStatus::NothingToScan || Case.Row != 0)
            EXPECT_EQ(Read.Row, Case.Row);
        // Only the row read is asked for, and only when it lies in the picture.
        const bool RowRead = Case.Status == TStatus::Decoded || Case.Status == TStatus::NotDecoded;
        EXPECT_EQ(Picture.Asked, RowRead ? std::vector{Case.Row} : std::vector<std::int32_t>{});
        EXPECT_FALSE(Read.Tolerant);
    }
}

// The symbology chosen is the decoder used; a row's range error is a result.
TEST(ReadSelection, DecodesWithTheChosenSymbology)
{
    TSymbolPicture Code39(Code39Runs("*AB*", 1, 3, 1), 300, 10, 0, 10);
    TBarcodeData Cells;
    EXPECT_EQ(ReadSelection(Code39.Rows(), {0, 0, 300, 10}, TSymbology::Code39, Cells).Text, "AB");
    EXPECT_EQ(ReadSelection(Code39.Rows(), {0, 0, 300, 10}, TSymbology::Jan, Cells).Reason,
              "jan-run-count");

    // A run of 256 equal pixels between dark ones: the range check.
    TSymbolPicture Gap({1, 130, 1}, 600, 10, 0, 10);
    const TSelectionRead Read = ReadSelection(Gap.Rows(), {0, 0, 600, 10}, TSymbology::Jan, Cells);
    EXPECT_EQ(Read.Status, TStatus::NotDecoded);
    EXPECT_EQ(Read.Text, "Range check error");
    EXPECT_EQ(Read.Reason, "range-error");
}

} // namespace
