/*
 * Checks the two steps that turn a row of cells into run widths: TrimBarcodeData cuts the light
 * margins, then ToRunLengths measures the runs of equal value in what is left. A table drives both
 * in sequence, a loop over short rows checks the parity and sum of the widths, and the last tests
 * cover the 255 limit and empty input.
 */
#include "base/Exception.h"
#include "decode/ReadBarcode.h"

#include <gtest/gtest.h>

namespace {

const std::string NotBarcodeData = "バーコードデータではありません。";

struct TTrimCase {
    const char* Reason;
    TBarcodeData Row;
    TBarcodeData Trimmed; // expected; empty when the trim fails
    TBarcodeData Widths;
};

const TTrimCase TrimCases[] = {
    {"margins on both sides", {0, 0, 1, 1, 0, 1, 0, 0}, {1, 1, 0, 1}, {2, 1, 1}},
    {"single dark cell inside", {0, 0, 0, 1, 0}, {1}, {1}},
    {"single dark cell alone", {1}, {1}, {1}},
    {"dark at both ends keeps the row", {1, 0, 0, 1, 1}, {1, 0, 0, 1, 1}, {1, 2, 2}},
    {"any change of value ends a run", {0, 1, 2, 2, 0, 1}, {1, 2, 2, 0, 1}, {1, 2, 1, 1}},
    {"all light", {0, 0, 0, 0}, {}, {}},
};

TEST(TrimBarcodeData, TrimsMarginsAndMeasuresRuns)
{
    for (const auto& Case : TrimCases) {
        SCOPED_TRACE(Case.Reason);
        TBarcodeData Trimmed = {7, 7, 7}; // earlier contents must play no part
        std::string Message = "untouched";
        // The second argument is the index of the last cell, not a count: eight cells pass 7, and
        // an empty row passes -1.
        const bool Ok = TrimBarcodeData(
            Case.Row.data(), static_cast<std::int32_t>(Case.Row.size()) - 1, Trimmed, Message);
        if (Case.Trimmed.empty()) {
            EXPECT_FALSE(Ok);
            EXPECT_EQ(Message, NotBarcodeData);
            // A failed trim leaves the output as it was and sets only the message.
            EXPECT_EQ(Trimmed, (TBarcodeData{7, 7, 7}));
            continue;
        }
        ASSERT_TRUE(Ok);
        EXPECT_EQ(Message, "untouched");
        EXPECT_EQ(Trimmed, Case.Trimmed);
        // Stale widths, more than any case expects, show that the result replaces the old
        // contents.
        TBarcodeData Widths = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ToRunLengths(Trimmed, Widths), static_cast<std::int32_t>(Case.Widths.size()));
        EXPECT_EQ(Widths, Case.Widths);
    }
}

TEST(TrimBarcodeData, EmptyRowIsNotRead)
{
    std::string Message;
    TBarcodeData Trimmed;
    EXPECT_FALSE(TrimBarcodeData(nullptr, -1, Trimmed, Message));
    EXPECT_EQ(Message, NotBarcodeData);
}

TEST(ToRunLengths, EveryTrimmedRowHasAnOddRunCount)
{
    // Starts at 1 because an all-light row cannot be trimmed.
    for (unsigned Bits = 1; Bits < (1u << 12); ++Bits) {
        TBarcodeData Row;
        for (int I = 0; I < 12; ++I)
            Row.push_back((Bits >> I) & 1);
        TBarcodeData Trimmed, Widths;
        std::string Message;
        ASSERT_TRUE(TrimBarcodeData(Row.data(), 11, Trimmed, Message));
        const auto Count = ToRunLengths(Trimmed, Widths);
        // A trimmed row starts and ends dark, so with two values its runs alternate to an odd
        // count: 1 1 0 1 gives 2, 1, 1. A third value breaks this, as in the table's row with four
        // runs.
        ASSERT_EQ(Count % 2, 1) << "row bits " << Bits;
        int Sum = 0;
        for (auto Width : Widths)
            Sum += Width;
        ASSERT_EQ(Sum, static_cast<int>(Trimmed.size()));
    }
}

TBarcodeData Cells(std::size_t Length, std::uint8_t Value)
{
    return TBarcodeData(Length, Value);
}

TBarcodeData Joined(std::initializer_list<TBarcodeData> Parts)
{
    TBarcodeData Row;
    for (const auto& Part : Parts)
        Row.insert(Row.end(), Part.begin(), Part.end());
    return Row;
}

TEST(ToRunLengths, WidthLimitIs255)
{
    TBarcodeData Widths;
    EXPECT_EQ(ToRunLengths(Joined({Cells(1, 1), Cells(255, 0), Cells(1, 1)}), Widths), 3);
    EXPECT_EQ(Widths, (TBarcodeData{1, 255, 1}));

    // The last two rows end inside the long run, so no change of value closes it.
    const TBarcodeData TooLong[] = {
        Joined({Cells(1, 1), Cells(256, 0), Cells(1, 1)}), // light gap
        Cells(256, 1),                                     // dark stretch
        Joined({Cells(1, 1), Cells(1, 0), Cells(300, 1)}), // last run
    };
    for (const auto& Row : TooLong) {
        try {
            ToRunLengths(Row, Widths);
            ADD_FAILURE() << "a run of 256 cells must not be stored";
        } catch (const ERangeError& Error) {
            EXPECT_EQ(Error.Message(), "Range check error");
        }
    }
}

TEST(ToRunLengths, EmptyCellsAreAnIndexOutOfRange)
{
    TBarcodeData Widths;
    EXPECT_THROW(ToRunLengths(TBarcodeData{}, Widths), ERangeError);
}

} // namespace
