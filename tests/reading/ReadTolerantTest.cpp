#include "reading/ReadTolerant.h"

#include "decode/Explain.h"
#include "decode/Messages.h"

#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

// Every allocation of this test program is counted, to show what reading
// again allocates.
namespace {
std::atomic<long> Allocations{0};
} // namespace

void* operator new(std::size_t Size)
{
    ++Allocations;
    if (void* Block = std::malloc(Size == 0 ? 1 : Size))
        return Block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size)
{
    return operator new(Size);
}
void operator delete(void* Block) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block) noexcept
{
    std::free(Block);
}
void operator delete(void* Block, std::size_t) noexcept
{
    std::free(Block);
}
void operator delete[](void* Block, std::size_t) noexcept
{
    std::free(Block);
}

namespace {

using namespace TestSupport;
using TStatus = TSelectionRead::TStatus;

// A picture of 24-bit rows, each drawn from its own runs (bar first, in
// modules) at Module pixels a module after Margin modules of paper; an empty
// run list leaves the row blank.
class TPicture {
  public:
    TPicture(std::int32_t Width, const std::vector<TRuns>& Rows, int Module = 2, int Margin = 12)
        : FWidth(Width)
    {
        for (const auto& Runs : Rows) {
            std::vector<std::uint8_t> Row(3 * static_cast<std::size_t>(Width), 255);
            int X = Margin * Module;
            for (std::size_t I = 0; I < Runs.size(); ++I) {
                for (int D = 0; D < Runs[I] * Module && X < Width; ++D, ++X)
                    if (I % 2 == 0)
                        Row[3 * X] = Row[3 * X + 1] = Row[3 * X + 2] = 0;
            }
            FRows.push_back(std::move(Row));
        }
    }

    // A picture of Height rows, each of the gray levels Gray.
    static TPicture OfGray(const std::vector<std::uint8_t>& Gray, int Height)
    {
        TPicture Picture(static_cast<std::int32_t>(Gray.size()), {});
        std::vector<std::uint8_t> Row;
        for (const std::uint8_t Level : Gray)
            Row.insert(Row.end(), 3, Level);
        Picture.FRows.assign(static_cast<std::size_t>(Height), Row);
        return Picture;
    }

    // The same picture turned a quarter: its rows become columns.
    TPicture Turned() const
    {
        TPicture Turned(static_cast<std::int32_t>(FRows.size()), {});
        for (std::int32_t X = 0; X < FWidth; ++X) {
            std::vector<std::uint8_t> Row(3 * FRows.size());
            for (std::size_t Y = 0; Y < FRows.size(); ++Y)
                for (int C = 0; C < 3; ++C)
                    Row[3 * Y + C] = FRows[Y][3 * static_cast<std::size_t>(X) + C];
            Turned.FRows.push_back(std::move(Row));
        }
        return Turned;
    }

    // The same picture with its pixels left of Until in a shadow that leaves
    // Light of their light.
    TPicture Shaded(std::int32_t Until, double Light) const
    {
        TPicture Shaded = *this;
        for (auto& Row : Shaded.FRows)
            for (std::size_t I = 0; I < 3 * static_cast<std::size_t>(std::min(Until, FWidth)); ++I)
                Row[I] = static_cast<std::uint8_t>(Row[I] * Light);
        return Shaded;
    }

    // The same picture with noise of Sigma gray levels on every pixel, the
    // same on every run.
    TPicture Noisy(double Sigma) const
    {
        TPicture Noisy = *this;
        std::mt19937 Random(7);
        std::normal_distribution<double> Noise(0, Sigma);
        for (auto& Row : Noisy.FRows)
            for (std::size_t X = 0; X < Row.size(); X += 3) {
                const auto Level = static_cast<std::uint8_t>(
                    std::clamp(std::lround(Row[X] + Noise(Random)), 0L, 255L));
                Row[X] = Row[X + 1] = Row[X + 2] = Level;
            }
        return Noisy;
    }

    // The same picture with Share of the pixels of rows From .. To - 1 set
    // black or white at random (salt and pepper).
    TPicture Speckled(double Share, std::size_t From, std::size_t To) const
    {
        TPicture Speckled = *this;
        std::mt19937 Random(6);
        std::uniform_real_distribution<double> Chance(0, 1);
        for (std::size_t Y = From; Y < std::min(To, FRows.size()); ++Y)
            for (std::size_t X = 0; X < FRows[Y].size(); X += 3)
                if (const double Roll = Chance(Random); Roll < Share) {
                    const std::uint8_t Level = Roll < Share / 2 ? 0 : 255;
                    auto& Row = Speckled.FRows[Y];
                    Row[X] = Row[X + 1] = Row[X + 2] = Level;
                }
        return Speckled;
    }

    TPixelRows Rows() const
    {
        return {FWidth, static_cast<std::int32_t>(FRows.size()),
                [this](std::int32_t Y) { return FRows[static_cast<std::size_t>(Y)].data(); }};
    }
    TRect Whole() const { return {0, 0, FWidth, static_cast<std::int32_t>(FRows.size())}; }

  private:
    std::int32_t FWidth;
    std::vector<std::vector<std::uint8_t>> FRows;
};

const TRuns Jan = JanRuns("4006381333931");
const TRuns OtherJan = JanRuns("9784872348880");
const TRuns Code = Code39Runs("*CODE-39*", 1, 3, 1);

std::vector<TRuns> Repeat(const TRuns& Runs, int Count)
{
    return std::vector<TRuns>(static_cast<std::size_t>(Count), Runs);
}

TEST(ReadTolerant, AgreeingRowsGiveTheTextAndWhereItWasRead)
{
    const TPicture Picture(300, Repeat(Jan, 30));
    TTolerantReader Reader;
    const auto Read = Reader.Read(Picture.Rows(), {0, 10, 300, 30}, TSymbology::Jan);
    ASSERT_EQ(Read.Status, TStatus::Decoded);
    EXPECT_EQ(Read.Text, "4006381333931");
    EXPECT_EQ(Read.Row, 20);
    ASSERT_TRUE(Read.Tolerant);
    EXPECT_FALSE(Read.Tolerant->FromColumns);
    EXPECT_FALSE(Read.Tolerant->Reversed);
    // The middle row, then the rows beside it, until two agree.
    EXPECT_EQ(Read.Tolerant->Lines, (std::vector<std::int32_t>{20, 19}));
    EXPECT_NEAR(Read.Tolerant->Start, 24, 1);
    EXPECT_NEAR(Read.Tolerant->End, 24 + 95 * 2, 1);

    const auto Upside = Reader.Read(TPicture(300, Repeat(Reversed(Jan), 4)).Rows(), {0, 0, 300, 4},
                                    TSymbology::Jan);
    ASSERT_TRUE(Upside.Tolerant);
    EXPECT_TRUE(Upside.Tolerant->Reversed);
    EXPECT_EQ(Upside.Text, "4006381333931");
}

TEST(ReadTolerant, PaperBeyondAPicturesEdgeInShadowIsInShadow)
{
    // A shadow over the picture's left edge and the symbol's left half, blurred
    // and a little noisy: the paper beyond that edge is as dark as the paper
    // the picture shows there, or the step from it would stand for the
    // symbol's first edge, and its quiet zone would be a bar.
    const TPicture Picture =
        TPicture::OfGray(GrayOf(Jan, {.Module = 3, .Blur = 1.5, .Before = 12, .After = 12}), 20)
            .Shaded(150, 0.3)
            .Noisy(2);
    TTolerantReader Reader;
    for (const bool All : {false, true}) {
        const auto Read = Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan,
                                      {.Columns = All, .Angles = All, .All = All});
        EXPECT_EQ(Read.Text, "4006381333931") << (All ? "every symbol" : "one symbol");
    }
}

TEST(ReadTolerant, HowManyRowsMustAgree)
{
    const TPicture Picture(360, Repeat(Code, 5));
    struct {
        const char* Reason;
        TSymbology Symbology;
        TRect Selection;
    } const Cases[] = {
        {"JAN, one row high: one row is enough", TSymbology::Jan, {0, 2, 360, 2}},
        {"CODE39, one row high: one row is enough", TSymbology::Code39, {0, 2, 360, 2}},
        {"CODE39, two rows high: both agree", TSymbology::Code39, {0, 2, 360, 4}},
    };
    const TPicture JanPicture(360, Repeat(Jan, 5));
    TTolerantReader Reader;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const auto& Source = Case.Symbology == TSymbology::Jan ? JanPicture : Picture;
        const auto Read = Reader.Read(Source.Rows(), Case.Selection, Case.Symbology);
        EXPECT_EQ(Read.Status, TStatus::Decoded);
        EXPECT_TRUE(Read.Tolerant.has_value()) << "read tolerantly, not by the exact reading";
    }
}

TEST(ReadTolerant, WhatIsNotReadGetsAMessageNamingWhy)
{
    // Rows of one symbol and rows of another alternate at the same place: the
    // exact reading of the middle row would read one of them.
    std::vector<TRuns> Alternating;
    for (int Y = 0; Y < 12; ++Y)
        Alternating.push_back(Y % 2 == 0 ? Jan : OtherJan);
    TRuns WrongCheck = JanRuns("4006381333932");
    // A stray bar after the symbol, or before it, so that the exact reading
    // of the middle row fails and the message is tolerant reading's own.
    TRuns StrayAfter = Jan;
    StrayAfter.insert(StrayAfter.end(), {20, 1});
    TRuns StrayBefore = {1, 20};
    StrayBefore.insert(StrayBefore.end(), Jan.begin(), Jan.end());
    TRuns RightSmudged = Jan;
    RightSmudged[32 + 4 * 1 + 1] += 8; // a space of the second right digit, far too wide
    TRuns CodeStrayAfter = Code39Runs("*AB*", 1, 3, 1);
    CodeStrayAfter.insert(CodeStrayAfter.end(), {20, 1});
    TRuns CodeSmudged = Code;
    CodeSmudged[10 * 2 + 3] += 2; // a narrow space of the second character, as wide as a wide one
    // Jan spans columns 24 to 214 of the pictures below; StrayBefore's Jan 66 to 256.
    const TRect Whole = {0, 0, 300, 6};
    struct {
        const char* Reason;
        std::vector<TRuns> Rows;
        TSymbology Symbology;
        TRect Selection;
        TStatus Status;
        std::string_view Text;
        std::string_view Code; // for scripts
    } const Cases[] = {
        {"rows disagree", Alternating, TSymbology::Jan, {0, 0, 300, 12}, TStatus::NotDecoded,
         Messages::RowsDisagree, "rows-disagree"},
        {"a wrong check digit", Repeat(WrongCheck, 6), TSymbology::Jan, Whole, TStatus::NotDecoded,
         Messages::JanCheckDigit, "jan-check-digit"},
        {"a blank picture: the exact reading's message", Repeat({}, 6), TSymbology::Jan, Whole,
         TStatus::NotDecoded, "バーコードデータではありません。", "no-dark-pixel"},
        {"CODE39 read as JAN: the exact reading's message", Repeat(Code, 6), TSymbology::Jan,
         Whole, TStatus::NotDecoded, "JANではありません。", "jan-run-count"},
        {"a selection that cuts the quiet zone before the symbol", Repeat(StrayAfter, 6),
         TSymbology::Jan, {20, 0, 300, 6}, TStatus::NotDecoded, Messages::LeftQuietZone,
         "left-quiet-zone"},
        {"a selection that cuts the quiet zone after the symbol", Repeat(StrayBefore, 6),
         TSymbology::Jan, {0, 0, 260, 6}, TStatus::NotDecoded, Messages::RightQuietZone,
         "right-quiet-zone"},
        {"a CODE39 selection that cuts the quiet zone before the symbol",
         Repeat(CodeStrayAfter, 6), TSymbology::Code39, {20, 0, 300, 6}, TStatus::NotDecoded,
         Messages::LeftQuietZone, "left-quiet-zone"},
        {"a right digit that matches no pattern", Repeat(RightSmudged, 6), TSymbology::Jan, Whole,
         TStatus::NotDecoded, Messages::JanRightCharacter, "jan-right-character"},
        {"a CODE39 character that matches no pattern", Repeat(CodeSmudged, 6), TSymbology::Code39,
         Whole, TStatus::NotDecoded, Messages::Code39Character, "code39-character"},
        // The exact reading reads these, but a tolerant result is never its text.
        {"CODE39 whose gaps are as wide as a quiet zone", Repeat(Code39Runs("*AB*", 1, 3, 10), 6),
         TSymbology::Code39, Whole, TStatus::NotDecoded, Messages::Unconfirmed, "unconfirmed"},
        {"two CODE39 symbols with no quiet zone between them",
         Repeat(Code39Runs("*AB**CD*", 1, 3, 1), 6), TSymbology::Code39, Whole,
         TStatus::NotDecoded, Messages::RightQuietZone, "right-quiet-zone"},
        {"a symbol read on one row of six, the middle row blank",
         {Jan, {}, {}, {}, {}, {}}, TSymbology::Jan, Whole, TStatus::NotDecoded,
         Messages::RowsUnconfirmed, "rows-unconfirmed"},
    };
    TTolerantReader Reader;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const TPicture Picture(300, Case.Rows);
        const auto Read = Reader.Read(Picture.Rows(), Case.Selection, Case.Symbology);
        EXPECT_EQ(Read.Status, Case.Status);
        EXPECT_EQ(Read.Text, Case.Text);
        EXPECT_EQ(Read.Reason, Case.Code);
        EXPECT_FALSE(Read.Tolerant);
    }

    // Nothing to scan, as in the exact reading.
    const TPicture Picture(300, Repeat(Jan, 6));
    EXPECT_EQ(Reader.Read(Picture.Rows(), {400, 0, 500, 6}, TSymbology::Jan).Status,
              TStatus::NothingToScan);
    EXPECT_EQ(Reader.Read(Picture.Rows(), {0, 10, 300, 20}, TSymbology::Jan).Status,
              TStatus::NothingToScan);
}

TEST(ReadTolerant, OneStrayRowAmongManyIsOutvoted)
{
    // The middle row reads another valid text; the rows around it agree.
    std::vector<TRuns> Rows = Repeat(Jan, 15);
    Rows[7] = OtherJan;
    const TPicture Picture(300, Rows);
    TTolerantReader Reader;
    const auto Read = Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan);
    ASSERT_EQ(Read.Status, TStatus::Decoded);
    EXPECT_EQ(Read.Text, "4006381333931");
    ASSERT_TRUE(Read.Tolerant);
    // Two agreeing rows are not enough against one: five are.
    EXPECT_EQ(Read.Tolerant->Lines.size(), 5u);
}

// The runs of Texts' JAN symbols side by side, a quiet zone between each two.
TRuns SideBySide(const std::vector<std::string>& Texts)
{
    TRuns Runs;
    for (const auto& Text : Texts) {
        if (!Runs.empty())
            Runs.push_back(12);
        const TRuns Symbol = JanRuns(Text);
        Runs.insert(Runs.end(), Symbol.begin(), Symbol.end());
    }
    return Runs;
}

// The texts of every symbol read, in the order given.
std::vector<std::string> TextsOf(const TSelectionRead& Read)
{
    std::vector<std::string> Texts;
    for (const auto& Symbol : Read.Symbols)
        Texts.push_back(Symbol.Text);
    return Texts;
}

TEST(ReadTolerant, SeveralSymbols)
{
    // Stacked symbols, one read on more rows than the other, then on as many:
    // reading every symbol gives both, top to bottom, the first as the text;
    // a selection gives the one it holds.
    TTolerantReader Reader;
    for (const int OtherRows : {20, 8}) {
        SCOPED_TRACE(OtherRows);
        std::vector<TRuns> Stacked = Repeat(Jan, 8);
        Stacked.push_back({});
        for (const auto& Runs : Repeat(OtherJan, OtherRows))
            Stacked.push_back(Runs);
        const TPicture Picture(300, Stacked);
        const auto Read = Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan, {.All = true});
        ASSERT_EQ(Read.Status, TStatus::Decoded);
        EXPECT_EQ(TextsOf(Read), (std::vector<std::string>{"4006381333931", "9784872348880"}));
        EXPECT_EQ(Read.Text, "4006381333931");
        ASSERT_TRUE(Read.Tolerant);
        EXPECT_LE(*std::ranges::max_element(Read.Tolerant->Lines), 7) << "the first symbol's rows";
        for (const auto& Symbol : Read.Symbols)
            EXPECT_NEAR(Symbol.Find.Start, 24, 1);
        EXPECT_EQ(Reader.Read(Picture.Rows(), {0, 9, 300, 9 + OtherRows}, TSymbology::Jan).Text,
                  "9784872348880");
    }

    // Side by side, at heights that differ a little: left to right.
    // The right-hand one begins a row higher: the first row holds a stray bar
    // where the left-hand one begins.
    std::vector<TRuns> Rows = Repeat(SideBySide({"9784872348880", "4006381333931"}), 12);
    TRuns RightAlone = {1, 95 - 1 + 12};
    const TRuns Right = JanRuns("4006381333931");
    RightAlone.insert(RightAlone.end(), Right.begin(), Right.end());
    Rows.insert(Rows.begin(), RightAlone);
    const TPicture Pair(2 * (95 + 12) * 2 + 48, Rows);
    const auto Read = Reader.Read(Pair.Rows(), Pair.Whole(), TSymbology::Jan, {.All = true});
    EXPECT_EQ(TextsOf(Read), (std::vector<std::string>{"9784872348880", "4006381333931"}));

    // Without asking for every symbol, no list.
    EXPECT_TRUE(Reader.Read(Pair.Rows(), Pair.Whole(), TSymbology::Jan).Symbols.empty());
}

TEST(ReadTolerant, ASymbolFewRowsReadReadsBesideOthersAndEachRowCountsOnce)
{
    // Reading every symbol of a picture 200 rows high, whose rows are read a
    // pixel and a half apart: a symbol at the top read on every row; below
    // it, two that read only on a few rows, their check digits failing on
    // the rest (as where a smudge or the picture's edge leaves little of a
    // symbol): one on five rows, which one row of the first sample crosses,
    // and one on the single row that the sample crosses there, whose text
    // never counts, so that the rows around them are read as well. The
    // second reads, each of its rows counted once.
    std::vector<TRuns> Rows(200);
    for (std::size_t Row = 0; Row < 60; ++Row)
        Rows[Row] = Jan;
    for (std::size_t Row = 120; Row < 156; ++Row)
        Rows[Row] = Row >= 136 && Row <= 140 ? OtherJan : JanRuns("9784872348881");
    for (std::size_t Row = 160; Row < 190; ++Row)
        Rows[Row] = JanRuns(Row == 169 ? "4901234567894" : "4901234567895");
    const TPicture Picture(300, Rows);
    TTolerantReader Reader;
    const auto Read = Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan, {.All = true});
    ASSERT_EQ(TextsOf(Read), (std::vector<std::string>{"4006381333931", "9784872348880"}));
    std::vector<std::int32_t> Few = Read.Symbols[1].Find.Lines;
    std::ranges::sort(Few);
    EXPECT_GE(Few.size(), 2u);
    EXPECT_EQ(std::ranges::adjacent_find(Few), Few.end()) << "a row counted twice";
    EXPECT_GE(Few.front(), 136);
    EXPECT_LE(Few.back(), 140);
}

TEST(ReadTolerant, AmongSpecksASymbolNoRowReadsStillReadsBesideOneThatRowsRead)
{
    // Salt and pepper on 6 % of the pixels of the lower symbol's rows break
    // every one of them, which the medians of rows mend; the upper symbol,
    // clean, reads on its rows. Both read: the specks show.
    std::vector<TRuns> Rows = Repeat(Jan, 24);
    Rows.push_back({});
    for (const auto& Runs : Repeat(OtherJan, 40))
        Rows.push_back(Runs);
    const TPicture Picture = TPicture(300, Rows).Speckled(0.06, 25, Rows.size());
    TTolerantReader Reader;
    const auto Read = Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan, {.All = true});
    EXPECT_EQ(TextsOf(Read), (std::vector<std::string>{"4006381333931", "9784872348880"}));
}

// A line that leaves an EAN-13 through the ends of its bars just after its
// centre guard, as lines across a turned symbol do by its corners, crosses
// what a UPC-E's bars are: a start guard, six digits and an end guard. The
// left half of 2528482721155, with the parities of its first digit, is the
// UPC-E 15284822, whose check digit holds.
TEST(ReadTolerant, APartOfAnEan13IsNoSymbolOfItsOwn)
{
    const TRuns Whole = JanRuns("2528482721155");
    constexpr std::size_t GuardAndHalfAndCentre = 3 + 6 * 4 + 5;
    const TRuns Part(Whole.begin(), Whole.begin() + GuardAndHalfAndCentre + 1);
    // The lines through the part read first, from the middle outward.
    std::vector<TRuns> Rows = Repeat(Whole, 6);
    for (const auto& Runs : Repeat(Part, 12))
        Rows.push_back(Runs);
    TTolerantReader Reader;
    const TPicture PartAlone(300, Repeat(Part, 6));
    ASSERT_EQ(Reader.Read(PartAlone.Rows(), PartAlone.Whole(), TSymbology::Jan).Text, "15284822");

    const TPicture Picture(300, Rows);
    EXPECT_EQ(TextsOf(Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan, {.All = true})),
              std::vector<std::string>{"2528482721155"});
    // A selection whose middle lies nearer the part's middle than the whole
    // symbol's, which the nearest would otherwise give.
    const TPicture Right(640, Rows, 2, 200);
    EXPECT_EQ(Reader.Read(Right.Rows(), Right.Whole(), TSymbology::Jan).Text, "2528482721155");

    // Where the EAN-13 itself reads on no line, a right digit smudged, the
    // lines through it find bars where the UPC-E's quiet zone should be.
    TRuns Smudged = Whole;
    Smudged[GuardAndHalfAndCentre + 4 * 1 + 1] += 8;
    std::vector<TRuns> Unread = Repeat(Smudged, 6);
    for (const auto& Runs : Repeat(Part, 6))
        Unread.push_back(Runs);
    const TPicture Alone(300, Unread);
    for (const bool All : {false, true})
        EXPECT_NE(Reader.Read(Alone.Rows(), Alone.Whole(), TSymbology::Jan, {.All = All}).Text,
                  "15284822")
            << (All ? "every symbol" : "the nearest");
}

TEST(ReadTolerant, ManySymbolsOnEveryLine)
{
    // Forty symbols a row, found among all those read before by where they
    // lie: every row reads the same texts at the same places, so the one
    // nearest the middle is read; then every row reads the texts shifted by
    // one place, so that each place has four texts read as often, and none
    // is confirmed.
    const std::vector<std::string> Texts = {"4006381333931", "9784872348880", "4901234567894",
                                            "4512345678906"};
    const auto Row = [&](int Shift) {
        std::vector<std::string> Line;
        for (int I = 0; I < 40; ++I)
            Line.push_back(Texts[static_cast<std::size_t>(I + Shift) % Texts.size()]);
        return SideBySide(Line);
    };
    const int Width = 40 * (95 + 12) + 24;
    const TPicture Same(Width, Repeat(Row(0), 32), 1);
    TTolerantReader Reader;
    const auto Read = Reader.Read(Same.Rows(), Same.Whole(), TSymbology::Jan);
    ASSERT_EQ(Read.Status, TStatus::Decoded);
    EXPECT_EQ(Read.Text, Texts[20 % Texts.size()]);
    ASSERT_TRUE(Read.Tolerant);
    EXPECT_NEAR((Read.Tolerant->Start + Read.Tolerant->End) / 2.0, Width / 2.0, 107);

    std::vector<TRuns> Shifted;
    for (int Y = 0; Y < 32; ++Y)
        Shifted.push_back(Row(Y));
    const TPicture Disputed(Width, Shifted, 1);
    for (const bool Dominant : {false, true}) {
        const auto Read =
            Reader.Read(Disputed.Rows(), Disputed.Whole(), TSymbology::Jan, {.All = Dominant});
        EXPECT_NE(Read.Status, TStatus::Decoded) << Read.Text << (Dominant ? " dominant" : "");
    }
}

TEST(ReadTolerant, UprightSymbolsReadFromColumnsWhenAsked)
{
    const TPicture Upright = TPicture(300, Repeat(Jan, 40)).Turned();
    TTolerantReader Reader;
    EXPECT_FALSE(Reader.Read(Upright.Rows(), Upright.Whole(), TSymbology::Jan).Tolerant);
    const auto Read =
        Reader.Read(Upright.Rows(), Upright.Whole(), TSymbology::Jan, {.Columns = true});
    ASSERT_EQ(Read.Status, TStatus::Decoded);
    EXPECT_EQ(Read.Text, "4006381333931");
    ASSERT_TRUE(Read.Tolerant);
    EXPECT_TRUE(Read.Tolerant->FromColumns);
    EXPECT_NEAR(Read.Tolerant->Start, 24, 1); // rows, here
    EXPECT_NEAR(Read.Tolerant->End, 24 + 95 * 2, 1);
}

TEST(ReadTolerant, ReadingAgainIntoAKeptResultAllocatesNothing)
{
    // A drag repaints with the same reader and result many times a second.
    const TRuns Backwards(Jan.rbegin(), Jan.rend());
    const TPicture Rows(300, Repeat(Jan, 40)), UpsideDown(300, Repeat(Backwards, 40)),
        Codes(400, Repeat(Code, 40), 2, 20);
    const TPicture Upright = Rows.Turned();
    struct {
        const char* Name;
        const TPicture& Picture;
        TSymbology Symbology;
        TTolerantOptions Options;
    } const Cases[] = {
        {"rows", Rows, TSymbology::Jan, {}},
        {"upside down", UpsideDown, TSymbology::Jan, {}},
        {"CODE39", Codes, TSymbology::Code39, {}},
        {"columns", Upright, TSymbology::Jan, {.Columns = true}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTolerantReader Reader;
        TSelectionRead Read;
        const TPixelRows Pixels = Case.Picture.Rows();
        Reader.Read(Pixels, Case.Picture.Whole(), Case.Symbology, Case.Options, Read);
        ASSERT_EQ(Read.Status, TStatus::Decoded) << Read.Text;
        const long Before = Allocations;
        for (int Again = 0; Again < 10; ++Again)
            Reader.Read(Pixels, Case.Picture.Whole(), Case.Symbology, Case.Options, Read);
        EXPECT_EQ(Allocations - Before, 0);
        EXPECT_EQ(Read.Status, TStatus::Decoded);
    }
}

TEST(ReadTolerant, ExplainsTheMostPromisingLine)
{
    TRuns Smudged = Jan;
    Smudged[32 + 4 * 4 + 1] += 4; // a space of the fifth right digit, far too wide
    const TPicture Picture(320, Repeat(Smudged, 6));
    TTolerantReader Reader;
    const auto Read =
        Reader.Read(Picture.Rows(), Picture.Whole(), TSymbology::Jan, {.Explain = true});
    EXPECT_NE(Read.Status, TStatus::Decoded);
    EXPECT_EQ(Reader.TraceLine(), 3);
    EXPECT_FALSE(Reader.TraceFromColumns());
    ASSERT_TRUE(Reader.Trace().Found);
    EXPECT_FALSE(Reader.Trace().Reversed);
    EXPECT_NEAR(Reader.Trace().Start, 24, 1); // in the picture's columns
    EXPECT_EQ(TraceVerdict(Reader.Trace()), "right digit 5");
}

} // namespace
