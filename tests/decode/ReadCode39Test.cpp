#include "base/Exception.h"
#include "decode/ReadBarcode.h"
#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

const std::string NotBarcodeData = "バーコードデータではありません。";
const std::string RunCount = "CODE39ではなさそうです。バーとスペースとギャップの数があいません。";
const std::string TooShort = "CODE39ではなさそうです。少なくとも3文字以上になるはずです。";
const std::string NotWideEnough = "太線が細線に比べて充分な太さがありません。";
const std::string TooWide = "太線が細線に比べて太すぎるようです。";
const std::string Balance = "太線が細線のバランスが微妙です。";
const std::string Start = "スタートコードが*ではありません。";
const std::string Stop = "ストップコードが*ではありません。";

const std::string TextIn = "text in";
const std::string MessageIn = "message in";

struct TResult {
    bool Ok;
    std::string Text;
    std::string Message;
};

TResult Read(const TBarcodeData& Row)
{
    TResult Result{false, TextIn, MessageIn};
    Result.Ok = ReadCode39(Row.data(), static_cast<std::int32_t>(Row.size()) - 1, Result.Text,
                           Result.Message);
    return Result;
}

TRuns Symbol(std::string_view Text, int Thin = 2, int Thick = 5, int Gap = 2)
{
    return Code39Runs(Text, Thin, Thick, Gap);
}

TRuns WithRun(TRuns Runs, std::size_t Index, int Width)
{
    Runs.at(Index) = Width;
    return Runs;
}

TRuns FirstRuns(TRuns Runs, std::size_t Count)
{
    Runs.resize(Count);
    return Runs;
}

struct TCode39Case {
    const char* Reason;
    TRuns Runs;
    bool Ok;
    std::string Text;    // the text afterwards
    std::string Message; // the message afterwards
};

const std::string AllData = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Element 2 of "A" (w n n n n w n n w) is narrow; in "*A*" it is run 12.
constexpr std::size_t NarrowElementOfA = 12;

std::vector<TCode39Case> Cases()
{
    return {
        {"start, A, stop", Symbol("*A*"), true, "A", MessageIn},
        {"all 43 data characters", Symbol("*" + AllData + "*"), true, AllData, MessageIn},
        {"no full-ASCII pairs", Symbol("*+A*"), true, "+A", MessageIn},
        {"an unknown pattern reads as ?", WithRun(Symbol("*A*"), 10, 2), true, "?", MessageIn},
        {"gap of 1 cell", Symbol("*AB*", 2, 5, 1), true, "AB", MessageIn},
        {"gap of 200 cells", Symbol("*AB*", 2, 5, 200), true, "AB", MessageIn},
        {"ratio exactly 1.6", Symbol("*A*", 5, 8), true, "A", MessageIn},
        {"ratio exactly 3.75", Symbol("*A*", 8, 30), true, "A", MessageIn},

        {"9 runs", Symbol("*"), false, TextIn, TooShort},
        {"19 runs", Symbol("**"), false, TextIn, TooShort},
        {"27 runs", FirstRuns(Symbol("*A*"), 27), false, TextIn, RunCount},
        {"ratio 1.4", Symbol("*A*", 5, 7), false, TextIn, NotWideEnough},
        {"ratio 3.875", Symbol("*A*", 8, 31), false, TextIn, TooWide},
        {"thin 2 / thick 4, an element of 3", WithRun(Symbol("*A*", 2, 4), NarrowElementOfA, 3),
         false, TextIn, Balance},
        {"read right to left", Reversed(Symbol("*AB*")), false, TextIn, NotWideEnough},
        {"opens with a narrow bar and wide space but not *", Symbol("-AB*"), false, "-AB*",
         Start + "-AB*"},
        {"does not end with *", Symbol("*AB-"), false, "*AB-", Stop + "*AB-"},
        // No symbol holds a "*": the stop ends it, and what follows is another.
        {"a star between start and stop", Symbol("*A*B*"), false, "*A*B*", Stop + "*A*B*"},
        {"two symbols side by side", Symbol("*AB**CD*"), false, "*AB**CD*", Stop + "*AB**CD*"},
    };
}

TEST(ReadCode39, FirstFailingTestNamesTheMessage)
{
    for (const auto& Case : Cases()) {
        SCOPED_TRACE(Case.Reason);
        const auto Result = Read(CellsOfRuns(Case.Runs));
        EXPECT_EQ(Result.Ok, Case.Ok);
        EXPECT_EQ(Result.Text, Case.Text);
        EXPECT_EQ(Result.Message, Case.Message);
    }
}

TEST(ReadCode39, EachFailureHasItsCodeForScripts)
{
    // Start and stop messages go on with the characters read.
    const std::pair<std::string, std::string_view> Codes[] = {
        {NotBarcodeData, "no-dark-pixel"}, {RunCount, "code39-run-count"},
        {TooShort, "code39-too-short"},    {NotWideEnough, "code39-not-wide-enough"},
        {TooWide, "code39-too-wide"},      {Balance, "code39-balance"},
        {Start, "code39-start"},           {Stop, "code39-stop"},
    };
    const auto CodeOf = [&](const std::string& Message) {
        for (const auto& [Known, Code] : Codes)
            if (Message.starts_with(Known))
                return Code;
        return std::string_view("(none)");
    };
    for (const auto& Case : Cases()) {
        SCOPED_TRACE(Case.Reason);
        const auto Result = Read(CellsOfRuns(Case.Runs));
        if (!Result.Ok)
            EXPECT_EQ(FailureReason(Result.Message), CodeOf(Result.Message));
    }
    EXPECT_EQ(FailureReason(Start.substr(0, 6)), "") << "the start of a message is not one";
}

TEST(ReadCode39, RowWithoutDarkCells)
{
    for (const auto& Row : {TBarcodeData{}, TBarcodeData(50, 0)}) {
        const auto Result = Read(Row);
        EXPECT_FALSE(Result.Ok);
        EXPECT_EQ(Result.Text, TextIn);
        EXPECT_EQ(Result.Message, NotBarcodeData);
    }
}

TEST(ReadCode39, ClassificationWindowsAreHalfOfThin)
{
    // With thin 5 and thick 8, a narrow element of width 3 to 5 stays narrow,
    // 6 to 10 counts as wide (the wide test comes first) and turns "A" into an
    // unknown pattern, anything else ends the decode.
    for (int Width = 1; Width <= 12; ++Width) {
        SCOPED_TRACE("width " + std::to_string(Width));
        const auto Result =
            Read(CellsOfRuns(WithRun(Symbol("*A*", 5, 8), NarrowElementOfA, Width)));
        if (Width >= 3 && Width <= 5) {
            EXPECT_TRUE(Result.Ok);
            EXPECT_EQ(Result.Text, "A");
        } else if (Width >= 6 && Width <= 10) {
            EXPECT_TRUE(Result.Ok);
            EXPECT_EQ(Result.Text, "?");
        } else {
            EXPECT_FALSE(Result.Ok);
            EXPECT_EQ(Result.Message, Balance);
        }
    }
}

TEST(ReadCode39, RangeErrorPassesThroughUntouchedOutputs)
{
    for (const auto& Runs : {Symbol("*A*", 2, 5, 256), WithRun(Symbol("*A*"), 10, 256)}) {
        std::string Text = TextIn, Message = MessageIn;
        const auto Row = CellsOfRuns(Runs);
        try {
            ReadCode39(Row.data(), static_cast<std::int32_t>(Row.size()) - 1, Text, Message);
            ADD_FAILURE() << "a run of 256 cells must raise";
        } catch (const ERangeError& Error) {
            EXPECT_EQ(Error.Message(), "Range check error");
        }
        EXPECT_EQ(Text, TextIn);
        EXPECT_EQ(Message, MessageIn);
    }
}

} // namespace
