#include "base/Exception.h"
#include "decode/ReadBarcode.h"
#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace {

using namespace TestSupport;

const std::string NotBarcodeData = "バーコードデータではありません。";
const std::string NotJan = "JANではありません。";
const std::string LeftGuard = "レフトガードバーに問題あり。";
const std::string Prefix = "プリフィックスキャラクタ取得できず";
const std::string CentreGuard = "センターバーに問題あり。";
const std::string RightCharacter = "ライトキャラクタ取得できず";
const std::string RightGuard = "ライトガードバーに問題あり。";

const std::string Valid = "4006381333931";

struct TResult {
    bool Ok;
    std::string Text;
    std::string Message;
};

TResult Read(const TBarcodeData& Row)
{
    TResult Result{false, "text in", "message in"};
    Result.Ok =
        ReadJan(Row.data(), static_cast<std::int32_t>(Row.size()) - 1, Result.Text, Result.Message);
    return Result;
}

// The runs of Valid at Scale after Change.
TBarcodeData Damaged(int Scale, const std::function<void(TRuns&)>& Change)
{
    auto Runs = JanRuns(Valid, Scale);
    Change(Runs);
    return CellsOfRuns(Runs);
}

// The first run between From and To (inclusive) that is two modules wide.
std::size_t TwoModuleRun(const TRuns& Runs, std::size_t From, std::size_t To, int Scale)
{
    for (auto I = From; I <= To; ++I)
        if (Runs[I] == 2 * Scale)
            return I;
    throw std::logic_error("no two-module element");
}

TEST(ReadJan, ReadsEveryFirstDigitAtEveryScale)
{
    for (char First = '0'; First <= '9'; ++First) {
        std::string Digits = std::string(1, First) + "98765432101";
        Digits += JanCheckDigit(Digits);
        for (int Scale = 1; Scale <= 5; ++Scale) {
            SCOPED_TRACE(Digits + " at scale " + std::to_string(Scale));
            const auto Result = Read(CellsOfRuns(JanRuns(Digits, Scale), 7 * Scale));
            EXPECT_TRUE(Result.Ok) << Result.Message;
            EXPECT_EQ(Result.Text, Digits);
            EXPECT_EQ(Result.Message, "message in");
        }
    }
}

struct TJanCase {
    const char* Reason;
    TBarcodeData Row;
    std::string Message;             // empty when the read succeeds
    std::optional<std::string> Text; // the text afterwards, where it is defined
};

std::vector<TJanCase> JanCases()
{
    auto Runs3 = JanRuns(Valid, 3);
    TBarcodeData Speck = CellsOfRuns(Runs3);
    Speck[2] = 1;
    auto Short = Runs3;
    Short.resize(43);
    auto Long = Runs3;
    Long.insert(Long.end(), {3, 3});
    std::string WrongCheck = Valid;
    WrongCheck.back() = '0';

    return {
        {"empty row", {}, NotBarcodeData, "text in"},
        {"light row", TBarcodeData(300, 0), NotBarcodeData, "text in"},
        {"43 runs, as an 8-digit symbol", CellsOfRuns(Short), NotJan, "text in"},
        {"61 runs, a speck in the margin", Speck, NotJan, "text in"},
        {"61 runs, a bar too many", CellsOfRuns(Long), NotJan, "text in"},
        {"first bar 2 pixels in a 1-pixel symbol", Damaged(1, [](TRuns& R) { R[0] = 2; }),
         LeftGuard, ""},
        {"two-module left element 5 pixels at scale 3",
         Damaged(3, [](TRuns& R) { R[TwoModuleRun(R, 3, 26, 3)] = 5; }), Prefix, std::nullopt},
        {"symbol read right to left", CellsOfRuns(Reversed(Runs3)), Prefix, std::nullopt},
        {"unreadable left digit wins over a damaged centre",
         Damaged(3,
                 [](TRuns& R) {
                     R[TwoModuleRun(R, 3, 26, 3)] = 5;
                     R[29] = 6;
                 }),
         Prefix, std::nullopt},
        {"centre bar twice as wide", Damaged(3, [](TRuns& R) { R[29] = 6; }), CentreGuard,
         "4006381"},
        {"two-module right element 5 pixels at scale 3",
         Damaged(3, [](TRuns& R) { R[TwoModuleRun(R, 32, 55, 3)] = 5; }), RightCharacter,
         "400638133331"},
        {"right guard space twice as wide", Damaged(3, [](TRuns& R) { R[57] = 6; }), RightGuard,
         Valid},
        {"wrong check digit still reads", CellsOfRuns(JanRuns(WrongCheck, 3)), "", WrongCheck},
        {"widths of ten or more: 0, 11, 1, 4 reads as odd 6", CellsOfRuns([] {
             auto R = JanRuns("0600000000007", 2);
             R[3] = 1, R[4] = 22, R[5] = 2, R[6] = 8;
             return R;
         }()),
         "", "0600000000007"},
    };
}

TEST(ReadJan, EachFailureHasItsCodeForScripts)
{
    const std::map<std::string, std::string_view> Codes = {
        {NotBarcodeData, "no-dark-pixel"}, {NotJan, "jan-run-count"},
        {LeftGuard, "jan-left-guard"},     {Prefix, "jan-prefix"},
        {CentreGuard, "jan-centre-guard"}, {RightCharacter, "jan-right-character"},
        {RightGuard, "jan-right-guard"},
    };
    for (const auto& Case : JanCases()) {
        SCOPED_TRACE(Case.Reason);
        const auto Result = Read(Case.Row);
        if (!Result.Ok)
            EXPECT_EQ(FailureReason(Result.Message), Codes.at(Result.Message));
    }
    EXPECT_EQ(FailureReason("4006381333931"), "");
    EXPECT_EQ(FailureReason("Range check error"), "") << "not a decoder's message";
}

TEST(ReadJan, FirstFailingTestNamesTheMessage)
{
    for (const auto& Case : JanCases()) {
        SCOPED_TRACE(Case.Reason);
        const auto Result = Read(Case.Row);
        EXPECT_EQ(Result.Ok, Case.Message.empty());
        EXPECT_EQ(Result.Message, Case.Message.empty() ? "message in" : Case.Message);
        if (Case.Text) {
            EXPECT_EQ(Result.Text, *Case.Text);
        }
    }
}

TEST(ReadJan, RangeErrorPassesThroughUntouchedOutputs)
{
    for (std::size_t Run : {1u, 30u, 58u}) {
        auto Runs = JanRuns(Valid, 3);
        Runs[Run] = 256;
        const auto Row = CellsOfRuns(Runs);
        std::string Text = "text in", Message = "message in";
        try {
            ReadJan(Row.data(), static_cast<std::int32_t>(Row.size()) - 1, Text, Message);
            ADD_FAILURE() << "run " << Run << " of 256 cells must raise";
        } catch (const ERangeError& Error) {
            EXPECT_EQ(Error.Message(), "Range check error");
        }
        EXPECT_EQ(Text, "text in");
        EXPECT_EQ(Message, "message in");
    }
}

TEST(FindJanPrefix, MatchesTheFirstDigitParityRows)
{
    struct {
        std::array<std::int32_t, 6> Parity;
        char Digit;
    } const Cases[] = {
        {{0, 0, 0, 0, 0, 0}, '0'},  {{0, 0, 1, 0, 1, 1}, '1'},  {{0, 1, 0, 1, 1, 0}, '8'},
        {{0, 1, 1, 0, 1, 0}, '9'},  {{1, 1, 1, 1, 1, 1}, '\0'}, {{1, 0, 0, 1, 0, 1}, '\0'},
        {{0, 1, 1, 0, 1, 2}, '\0'}, {{2, 2, 2, 2, 2, 2}, '\0'},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(FindJanPrefix(Case.Parity.data(), 5), Case.Digit);

    // Only HighIndex + 1 positions are compared: the first row that agrees wins.
    const std::int32_t EvenSecond[] = {0, 1};
    EXPECT_EQ(FindJanPrefix(EvenSecond, 1), '4');
}

TEST(JanCheckDigitIsValid, OnlyThirteenDigitsEndingInTheirCheckDigitPass)
{
    for (const std::string_view Twelve : {"400638133393", "978487234888", "000000000000"}) {
        const std::string Digits = std::string(Twelve) + JanCheckDigit(Twelve);
        EXPECT_TRUE(JanCheckDigitIsValid(Digits)) << Digits;
        // One digit misread, wherever it lies, fails the check.
        for (std::size_t Place = 0; Place < Digits.size(); ++Place)
            for (char Digit = '0'; Digit <= '9'; ++Digit) {
                std::string Misread = Digits;
                Misread[Place] = Digit;
                if (Misread != Digits)
                    EXPECT_FALSE(JanCheckDigitIsValid(Misread)) << Misread;
            }
    }
    const char* const NotThirteenDigits[] = {
        "",
        "400638133393",   // the check digit missing
        "40063813339310", // a digit too many
        "4:06381333931",  // ':' lies ten codes above '0', '&' ten below: each
        "4&06381333931",  // weighs as '0' would
    };
    for (const char* Text : NotThirteenDigits)
        EXPECT_FALSE(JanCheckDigitIsValid(Text)) << '"' << Text << '"';
}

} // namespace
