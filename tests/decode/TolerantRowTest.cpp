#include "decode/TolerantRow.h"
#include "decode/Edges.h"

#include "tests/support/SymbolEncoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace TestSupport;

const std::vector<TRowSymbol>& Read(TTolerantRowReader& Reader,
                                    const std::vector<std::uint8_t>& Gray, TSymbology Symbology)
{
    return Reader.Read(Gray.data(), static_cast<std::int32_t>(Gray.size()), Symbology);
}

TRuns Code39(std::string_view Text)
{
    return Code39Runs(Text, 1, 3, 1);
}

struct TCase {
    const char* Reason;
    TSymbology Symbology;
    TRuns Runs;
    TPrint Print;
    std::string Expected; // empty: nothing may be read
};

TEST(TolerantRow, ReadsWhatAPersonCanReadAndNothingElse)
{
    const TRuns Jan = JanRuns("4006381333931");
    const TRuns Code = Code39("*CODE-39*");
    const TCase Cases[] = {
        {"JAN, whole pixels", TSymbology::Jan, Jan, {1}, "4006381333931"},
        {"JAN scaled by a fraction", TSymbology::Jan, Jan, {1.37}, "4006381333931"},
        {"JAN blurred", TSymbology::Jan, Jan, {3, 1.2}, "4006381333931"},
        {"JAN grey on grey", TSymbology::Jan, Jan, {2.5, 0.6, 140, 210}, "4006381333931"},
        {"JAN upside down", TSymbology::Jan, Reversed(Jan), {2}, "4006381333931"},
        {"JAN with a wrong check digit", TSymbology::Jan, JanRuns("4006381333932"), {2}, ""},
        {"JAN with a quiet zone of one module", TSymbology::Jan, Jan, {2, 0, 0, 255, 1, 40}, ""},
        {"JAN read as CODE39", TSymbology::Code39, Jan, {2}, ""},
        {"CODE39, whole pixels", TSymbology::Code39, Code, {1}, "CODE-39"},
        {"CODE39 scaled and blurred", TSymbology::Code39, Code, {1.7, 0.8}, "CODE-39"},
        {"CODE39 grey on grey", TSymbology::Code39, Code, {2, 0.5, 140, 210}, "CODE-39"},
        {"CODE39 upside down", TSymbology::Code39, Reversed(Code), {2}, "CODE-39"},
        {"CODE39 wide elements 2 x narrow",
         TSymbology::Code39,
         Code39Runs("*AB*", 2, 4, 2),
         {1},
         "AB"},
        {"CODE39 without its stop", TSymbology::Code39, Code39("*CODE-39"), {2}, ""},
        {"CODE39 with a quiet zone of two narrow",
         TSymbology::Code39,
         Code,
         {2, 0, 0, 255, 2, 40},
         ""},
        {"CODE39 with a right quiet zone of two narrow",
         TSymbology::Code39,
         Code,
         {2, 0, 0, 255, 40, 2},
         ""},
        {"CODE39 read as JAN", TSymbology::Jan, Code, {2}, ""},
    };
    TTolerantRowReader Reader;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        const auto& Found = Read(Reader, GrayOf(Case.Runs, Case.Print), Case.Symbology);
        if (Case.Expected.empty()) {
            EXPECT_TRUE(Found.empty()) << Found.front().Text;
            continue;
        }
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].Text, Case.Expected);
        const double Start = Case.Print.Before * Case.Print.Module;
        EXPECT_NEAR(Found[0].Left, Start, Case.Print.Module);
    }
}

TEST(TolerantRow, FindsTheSymbolAmongOtherMarksAndSaysWhere)
{
    // A frame, printed digits and a second symbol share the row; long runs of
    // paper and ink are not errors.
    const TRuns Jan = JanRuns("4006381333931");
    TPrint Print{2, 0.5};
    Print.Before = 600;
    Print.After = 400;
    const double SymbolStart = Print.Before * Print.Module;
    const double SymbolEnd = SymbolStart + 95 * Print.Module;
    const std::vector<std::pair<double, double>> Marks = {
        {0, 700}, // a frame far to the left: 700 px of ink
        {900, 905},
        {910, 912},
        {915, 921},                       // printed digits
        {SymbolEnd + 40, SymbolEnd + 44}, // something beyond the quiet zone
    };
    TTolerantRowReader Reader;
    const auto& Found = Read(Reader, GrayOf(Jan, Print, Marks), TSymbology::Jan);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].Text, "4006381333931");
    EXPECT_FALSE(Found[0].Reversed);
    EXPECT_NEAR(Found[0].Left, SymbolStart, 1);
    EXPECT_NEAR(Found[0].Right, SymbolEnd, 1);

    // Two symbols on one row are both found, each once.
    TRuns Two = Jan;
    Two.push_back(30);
    for (const int Width : JanRuns("9784872348880"))
        Two.push_back(Width);
    const auto& Both = Read(Reader, GrayOf(Two, {2, 0.5}), TSymbology::Jan);
    ASSERT_EQ(Both.size(), 2u);
    EXPECT_EQ(Both[0].Text, "4006381333931");
    EXPECT_EQ(Both[1].Text, "9784872348880");
}

TEST(TolerantRow, RowsWithoutASymbolReadNothing)
{
    std::mt19937 Random(7);
    std::vector<std::uint8_t> Noise(2000), Gradient(2000), Flat(500, 128), Text(2000, 230);
    for (auto& Level : Noise)
        Level = static_cast<std::uint8_t>(Random() % 256);
    for (std::size_t X = 0; X < Gradient.size(); ++X)
        Gradient[X] = static_cast<std::uint8_t>(X * 255 / Gradient.size());
    for (std::size_t X = 100; X < 1900; X += 7 + Random() % 9)
        for (std::size_t D = 0; D < 2 + Random() % 4; ++D)
            Text[X + D] = 40;
    TTolerantRowReader Reader;
    for (const auto* Row : {&Noise, &Gradient, &Flat, &Text})
        for (const auto Symbology : {TSymbology::Jan, TSymbology::Code39})
            EXPECT_TRUE(Read(Reader, *Row, Symbology).empty());
    EXPECT_TRUE(Reader.Read(nullptr, 0, TSymbology::Jan).empty());
}

// A left guard whose bars and space are printed wider or narrower than the
// symbol's modules reads up to the limits of the guard's test: what turns an
// attempt away before that test must not turn it away sooner. Each guard
// that reads here lies within a hundredth of those limits.
TEST(TolerantRow, AGuardReadsUpToTheLimitsOfItsTest)
{
    const struct {
        float Bars, Space; // in modules
        bool Reads;
    } Cases[] = {{0.43f, 0.525f, true}, {1.735f, 1.645f, true}, {0.3f, 0.3f, false}};
    const TRuns Runs = JanRuns("4006381333931");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.Bars << ", " << Case.Space);
        TEdgeRow Row;
        float At = 10; // a quiet zone of ten modules either side
        for (std::size_t I = 0; I < Runs.size(); ++I) {
            Row.Edges.push_back(At);
            const float Scale = I == 0 || I == 2 ? Case.Bars : I == 1 ? Case.Space : 1;
            At += static_cast<float>(Runs[I]) * Scale;
        }
        Row.Edges.push_back(At);
        Row.Length = At + 10;
        std::vector<TRowSymbol> Found;
        FindJanSymbols(Row, Found, nullptr);
        ASSERT_EQ(Found.size(), Case.Reads ? 1u : 0u);
        if (Case.Reads) {
            EXPECT_EQ(Found[0].Text, "4006381333931");
        }
    }
}

TEST(TolerantRow, TraceShowsWhereTheReadingStopped)
{
    // A JAN symbol whose fourth right-hand digit is printed 4 1 1 1, a pattern
    // of no digit of the right half.
    TRuns Runs = JanRuns("4006381333931");
    const std::size_t Digit = 32 + 4 * 3;
    for (std::size_t I = 0; I < 4; ++I)
        Runs[Digit + I] = I == 0 ? 4 : 1;
    TTolerantRowReader Reader;
    TRowTrace Trace;
    const auto Gray = GrayOf(Runs, {3});
    EXPECT_TRUE(
        Reader.Read(Gray.data(), static_cast<std::int32_t>(Gray.size()), TSymbology::Jan, &Trace)
            .empty());
    ASSERT_TRUE(Trace.Found);
    EXPECT_NEAR(Trace.Start, 40 * 3, 1);
    EXPECT_NEAR(Trace.Module, 3, 0.2);
    EXPECT_EQ(Trace.Stop, TRowStop::RightDigit);
    EXPECT_EQ(Trace.StopAt, 4);
    ASSERT_EQ(Trace.Characters.size(), 10u);
    EXPECT_EQ(Trace.Characters[0].Character, '0');
    EXPECT_LT(Trace.Characters[0].Distance, 0.2);
    EXPECT_EQ(Trace.Characters.back().Character, '?');
}

TEST(TolerantRow, ACode39StopNeedsItsQuietZone)
{
    // "*AB*CD*" holds a stop after "AB", but a gap follows it where a symbol's
    // end needs a quiet zone. No symbol is there to read: not "AB", whose stop
    // is followed by more bars; not "CD", whose start has no quiet zone before
    // it; not "AB*CD", as "*" is no data character.
    TTolerantRowReader Reader;
    for (const TPrint& Print : {TPrint{2}, TPrint{1.7, 0.8}}) {
        SCOPED_TRACE("module " + std::to_string(Print.Module));
        const auto Gray = GrayOf(Code39("*AB*CD*"), Print);
        TRowTrace Trace;
        const auto& Found = Reader.Read(Gray.data(), static_cast<std::int32_t>(Gray.size()),
                                        TSymbology::Code39, &Trace);
        EXPECT_TRUE(Found.empty()) << Found.front().Text;
        // The reading got as far as the stop, and the missing quiet zone stopped it.
        std::string Characters;
        for (const auto& Character : Trace.Characters)
            Characters += Character.Character;
        EXPECT_EQ(Characters, "*AB*");
        EXPECT_EQ(Trace.Stop, TRowStop::RightQuietZone);
    }
}

// Every maximal stretch of steps the same way, straight from its definition.
std::vector<TSlope> SlopesByDefinition(const std::vector<std::uint8_t>& Gray, std::int32_t Least)
{
    std::vector<TSlope> Slopes;
    for (std::size_t X = 0; X + 1 < Gray.size();) {
        const int Way = (Gray[X + 1] > Gray[X]) - (Gray[X + 1] < Gray[X]);
        std::size_t End = X + 1;
        while (End + 1 < Gray.size() &&
               (Gray[End + 1] > Gray[End]) - (Gray[End + 1] < Gray[End]) == Way)
            ++End;
        std::int64_t Moment = 0;
        for (std::size_t Step = X; Step < End; ++Step)
            Moment += static_cast<std::int64_t>(Step + 1) * (Gray[Step + 1] - Gray[Step]);
        const int Rise = Gray[End] - Gray[X];
        if (Way != 0 && std::abs(Rise) >= Least)
            Slopes.push_back({Moment, Rise});
        X = End;
    }
    return Slopes;
}

TEST(TolerantRow, SlopesAreEveryStretchOneWay)
{
    std::mt19937 Random(7);
    // One buffer for every row, as a reader keeps it: what a longer row
    // left in it stays there.
    std::vector<std::int32_t> Stretches;
    for (int Row = 0; Row < 2000; ++Row) {
        // Short rows of few levels, so that flat steps, ties and stretches of
        // every length come up, in rows of every length up to a few times the
        // sixteen steps taken at once; long ones of noise.
        const bool Long = Row % 4 == 0;
        std::vector<std::uint8_t> Gray(Long ? 700 : Random() % 60);
        const unsigned Levels = Long ? 256 : 1 + Random() % 6;
        for (auto& Level : Gray)
            Level = static_cast<std::uint8_t>(Random() % Levels * (255 / std::max(Levels - 1, 1u)));
        const std::int32_t Least = static_cast<std::int32_t>(Random() % 40);
        std::vector<TSlope> Slopes;
        FindSlopes(Gray.data(), static_cast<std::int32_t>(Gray.size()), Least, Slopes, Stretches);
        const auto Expected = SlopesByDefinition(Gray, Least);
        ASSERT_EQ(Slopes.size(), Expected.size()) << "row " << Row;
        for (std::size_t I = 0; I < Slopes.size(); ++I) {
            EXPECT_EQ(Slopes[I].Moment, Expected[I].Moment) << "row " << Row << ", slope " << I;
            EXPECT_EQ(Slopes[I].Rise, Expected[I].Rise) << "row " << Row << ", slope " << I;
        }
    }
}

TEST(TolerantRow, DarkAndLightLevelsAreTheRowsAndPapersOutermostHundredth)
{
    std::mt19937 Random(5);
    for (int Row = 0; Row < 3000; ++Row) {
        // Rows of every length, of levels from a narrow or a wide range, with
        // paper of either level or none, at levels that often lie together
        // or at the ends of the scale.
        std::vector<std::uint8_t> Gray(Random() % 700);
        const int Low = static_cast<int>(Random() % 256);
        const int High = Low + static_cast<int>(Random() % static_cast<unsigned>(256 - Low));
        for (auto& Level : Gray)
            Level = static_cast<std::uint8_t>(Low + static_cast<int>(Random() % (High - Low + 1)));
        const auto PaperLevel = [&] {
            return static_cast<std::uint8_t>(Random() % 3 == 0 ? 255 * (Random() % 2)
                                                               : Random() % 256);
        };
        TPaper Paper;
        Paper.Before = Random() % 3 == 0 ? 0 : static_cast<std::int32_t>(Random() % 400) - 50;
        Paper.After = Random() % 3 == 0 ? 0 : static_cast<std::int32_t>(Random() % 400) - 50;
        Paper.LevelBefore = PaperLevel();
        Paper.LevelAfter = Random() % 2 == 0 ? Paper.LevelBefore : PaperLevel();
        // By definition: each level's pixels, the paper's among them.
        std::array<std::int64_t, 256> Count{};
        for (const auto Level : Gray)
            ++Count[Level];
        Count[Paper.LevelBefore] += std::max(Paper.Before, 0);
        Count[Paper.LevelAfter] += std::max(Paper.After, 0);
        const std::int64_t All = static_cast<std::int64_t>(Gray.size()) +
                                 std::max(Paper.Before, 0) + std::max(Paper.After, 0);
        const auto Outliers = static_cast<std::int64_t>(0.01f * static_cast<float>(All));
        int Dark = 0, Light = 255;
        for (std::int64_t Seen = Count[0]; Dark < 255 && Seen <= Outliers; Seen += Count[++Dark]) {
        }
        for (std::int64_t Seen = Count[255]; Light > 0 && Seen <= Outliers;
             Seen += Count[--Light]) {
        }
        const auto Levels =
            DarkAndLightLevels(Gray.data(), static_cast<std::int32_t>(Gray.size()), Paper);
        ASSERT_EQ(Levels.first, Dark) << "row " << Row;
        ASSERT_EQ(Levels.second, Light) << "row " << Row;
    }
}

TEST(TolerantRow, EdgesAlternateAndMirror)
{
    // Dark at both ends: the first run is an empty light run.
    const std::vector<std::uint8_t> Gray = {0, 0, 0, 255, 255, 255, 0, 0};
    std::vector<TSlope> Slopes;
    FindSlopes(Gray.data(), static_cast<std::int32_t>(Gray.size()), 50, Slopes);
    TEdgeRow Row;
    EdgesOfSlopes(Slopes, static_cast<std::int32_t>(Gray.size()), 50, Row);
    ASSERT_EQ(Row.Edges.size(), 3u);
    EXPECT_EQ(Row.Edges[0], 0);
    EXPECT_FLOAT_EQ(Row.Edges[1], 3);
    EXPECT_FLOAT_EQ(Row.Edges[2], 6);
    TEdgeRow Mirrored;
    MirrorEdges(Row, Mirrored);
    ASSERT_EQ(Mirrored.Edges.size(), 4u); // begins dark too: an empty light run first
    EXPECT_EQ(Mirrored.Edges[0], 0);
    EXPECT_FLOAT_EQ(Mirrored.Edges[1], 2);
    EXPECT_FLOAT_EQ(Mirrored.Edges[2], 5);
    EXPECT_FLOAT_EQ(Mirrored.Edges[3], 8);
    EXPECT_FLOAT_EQ(Mirrored.RunWidth(1), Row.RunWidth(3));
}

TEST(TolerantRow, ASlopeOfExactlyTheThresholdCounts)
{
    // A dip of 50 gray levels: down in one step at 2, up in two steps of 25
    // whose centre is 5.5.
    const std::vector<std::uint8_t> Gray = {200, 200, 150, 150, 150, 175, 200, 200};
    const auto Length = static_cast<std::int32_t>(Gray.size());
    std::vector<TSlope> Slopes;
    FindSlopes(Gray.data(), Length, 51, Slopes);
    EXPECT_TRUE(Slopes.empty());
    FindSlopes(Gray.data(), Length, 50, Slopes);
    ASSERT_EQ(Slopes.size(), 2u);

    struct TThresholdCase {
        float Threshold;
        std::vector<float> Edges;
    };
    const TThresholdCase Cases[] = {
        {50, {2, 5.5f}},
        {std::nextafter(50.0f, 51.0f), {}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE("threshold " + std::to_string(Case.Threshold));
        TEdgeRow Row;
        EdgesOfSlopes(Slopes, Length, Case.Threshold, Row);
        ASSERT_EQ(Row.Edges.size(), Case.Edges.size());
        for (std::size_t I = 0; I < Row.Edges.size(); ++I)
            EXPECT_FLOAT_EQ(Row.Edges[I], Case.Edges[I]);
    }
}

// A single pixel Depth gray levels below a row of 200, at Place.
std::vector<std::uint8_t> Dip(std::int32_t Length, std::int32_t Place, std::int32_t Depth)
{
    std::vector<std::uint8_t> Gray(static_cast<std::size_t>(Length), 200);
    Gray[static_cast<std::size_t>(Place)] = static_cast<std::uint8_t>(200 - Depth);
    return Gray;
}

TEST(TolerantRow, ADepartureOfExactlyTheHysteresisIsNoEdge)
{
    // A pixel that lies exactly Hysteresis below its reference leaves the row
    // light; a hair less hysteresis and it is dark. Against the local mean
    // this is tried with the pixel at every distance from the row's start up
    // to the radius, so in a window of every size the mean can have.
    for (std::int32_t Radius = 1; Radius <= MaxLocalMeanRadius; ++Radius) {
        const std::int32_t Length = 4 * Radius + 3;
        for (std::int32_t Place = 0; Place <= Radius; ++Place) {
            const std::int32_t Window = Place + 1 + Radius;
            // The pixel lies 8 * Window below the others, so 8 * (Window - 1)
            // below the mean of its window.
            const auto Gray = Dip(Length, Place, 8 * Window);
            const auto Departure = static_cast<float>(8 * (Window - 1));
            SCOPED_TRACE("radius " + std::to_string(Radius) + ", window " + std::to_string(Window));
            std::vector<std::int32_t> Above;
            TEdgeRow Row;
            FindEdgesAgainstLocalMean(Gray.data(), Length, Radius, Departure, Above, Row);
            EXPECT_TRUE(Row.Edges.empty());
            FindEdgesAgainstLocalMean(Gray.data(), Length, Radius, std::nextafter(Departure, 0.0f),
                                      Above, Row);
            ASSERT_FALSE(Row.Edges.empty());
            EXPECT_NEAR(Row.Edges[0], Place, 1);
        }
    }
    // Against a level, whole or half, 40 below the row: the pixel lies 30 or
    // 30.5 below it, and the row after it far enough above to turn light.
    for (const float Level : {160.0f, 160.5f}) {
        SCOPED_TRACE("level " + std::to_string(Level));
        const auto Gray = Dip(9, 4, 70);
        const float Departure = Level - static_cast<float>(Gray[4]);
        TEdgeRow Row;
        FindEdgesAtLevel(Gray.data(), 9, Level, Departure, Row);
        EXPECT_TRUE(Row.Edges.empty());
        FindEdgesAtLevel(Gray.data(), 9, Level, std::nextafter(Departure, 0.0f), Row);
        ASSERT_EQ(Row.Edges.size(), 2u);
        EXPECT_NEAR(Row.Edges[0], 4, 0.5);
        EXPECT_NEAR(Row.Edges[1], 5, 0.5);
    }
}

// The edges of a row whose pixel X lies Departure[X] gray levels above a
// reference, straight from their definition. The row, light at first, turns
// dark where it lies more than Hysteresis below the reference and light again
// where it lies more than Hysteresis above. Each turn is placed where the row
// last crossed the reference: on the straight line between the centres of
// the two pixels either side, a pixel on the reference counting as above it;
// a row that has lain below the reference from its first pixel turns at 0.
std::vector<double> CrossingsByDefinition(const std::vector<double>& Departure, double Hysteresis)
{
    std::vector<double> Edges;
    bool Dark = false;
    double Crossed = 0;
    for (std::size_t X = 0; X < Departure.size(); ++X) {
        if (X > 0 && (Departure[X - 1] >= 0) != (Departure[X] >= 0))
            Crossed =
                static_cast<double>(X) - 0.5 + Departure[X - 1] / (Departure[X - 1] - Departure[X]);
        if (Dark ? Departure[X] > Hysteresis : Departure[X] < -Hysteresis) {
            Edges.push_back(Crossed);
            Dark = !Dark;
        }
    }
    return Edges;
}

// How far each pixel lies above the mean of the pixels of the row within
// Radius of it.
std::vector<double> DeparturesFromLocalMean(const std::vector<std::uint8_t>& Gray, int Radius)
{
    const auto Length = static_cast<int>(Gray.size());
    std::vector<double> Departure(Gray.size());
    for (int X = 0; X < Length; ++X) {
        double Sum = 0;
        int Count = 0;
        for (int Y = std::max(X - Radius, 0); Y <= std::min(X + Radius, Length - 1); ++Y, ++Count)
            Sum += Gray[Y];
        Departure[X] = Gray[X] - Sum / Count;
    }
    return Departure;
}

// Bars and spaces of random widths between two random levels, at times
// smoothed, with noise: sharp and slow crossings, ripples and flat stretches
// all come up. Some rows are as short as a window or shorter.
std::vector<std::uint8_t> RandomBarRow(std::mt19937& Random, int& Ink, int& Paper)
{
    const std::size_t Length = Random() % 4 == 0 ? Random() % 12 : 12 + Random() % 300;
    Ink = static_cast<int>(Random() % 200);
    Paper = Ink + 8 + static_cast<int>(Random() % static_cast<unsigned>(248 - Ink));
    const int Noise = Random() % 3 == 0 ? 0 : static_cast<int>(Random() % ((Paper - Ink) / 4 + 1));
    std::vector<int> Levels;
    for (bool Dark = Random() % 2 == 0; Levels.size() < Length; Dark = !Dark)
        Levels.insert(Levels.end(), 1 + Random() % 8, Dark ? Ink : Paper);
    Levels.resize(Length);
    if (Random() % 2 == 0)
        for (std::size_t X = 1; X + 1 < Length; ++X)
            Levels[X] = (Levels[X - 1] + 2 * Levels[X] + Levels[X + 1]) / 4;
    std::vector<std::uint8_t> Gray(Length);
    for (std::size_t X = 0; X < Length; ++X) {
        const int Shake = Noise == 0 ? 0 : static_cast<int>(Random() % (2 * Noise + 1)) - Noise;
        Gray[X] = static_cast<std::uint8_t>(std::clamp(Levels[X] + Shake, 0, 255));
    }
    return Gray;
}

// A hysteresis for a row of Contrast: any real, a whole number, a number of
// ninths, eighths, ... halves (at a departure from a mean of up to nine pixels,
// or as near it as a float comes), or 0.
float RandomHysteresis(std::mt19937& Random, int Contrast)
{
    const auto Most = static_cast<unsigned>(Contrast / 3 + 1);
    switch (Random() % 4) {
    case 0:
        return std::uniform_real_distribution<float>(0, static_cast<float>(Most))(Random);
    case 1:
        return static_cast<float>(Random() % Most);
    case 2: {
        const auto Parts = static_cast<float>(2 + Random() % 8);
        return static_cast<float>(Random() % (Most * 9)) / Parts;
    }
    default:
        return 0;
    }
}

void ExpectEdges(const TEdgeRow& Row, const std::vector<std::uint8_t>& Gray,
                 const std::vector<double>& Expected)
{
    EXPECT_EQ(Row.Length, static_cast<float>(Gray.size()));
    ASSERT_EQ(Row.Edges.size(), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I)
        EXPECT_NEAR(Row.Edges[I], Expected[I], 1e-3) << "edge " << I;
}

TEST(TolerantRow, EdgesAgainstTheLocalMeanAreItsCrossings)
{
    std::mt19937 Random(11);
    std::vector<std::int32_t> Above;
    TEdgeRow Row;
    for (int Trial = 0; Trial < 500; ++Trial) {
        int Ink, Paper;
        const auto Gray = RandomBarRow(Random, Ink, Paper);
        const int Radius = Trial % (MaxLocalMeanRadius + 1);
        const float Hysteresis = RandomHysteresis(Random, Paper - Ink);
        SCOPED_TRACE("row " + std::to_string(Trial) + ", radius " + std::to_string(Radius) +
                     ", hysteresis " + std::to_string(Hysteresis));
        FindEdgesAgainstLocalMean(Gray.data(), static_cast<std::int32_t>(Gray.size()), Radius,
                                  Hysteresis, Above, Row);
        ExpectEdges(Row, Gray,
                    CrossingsByDefinition(DeparturesFromLocalMean(Gray, Radius), Hysteresis));
    }
}

TEST(TolerantRow, EdgesAtALevelAreItsCrossings)
{
    std::mt19937 Random(13);
    TEdgeRow Row;
    for (int Trial = 0; Trial < 500; ++Trial) {
        int Ink, Paper;
        const auto Gray = RandomBarRow(Random, Ink, Paper);
        // A whole or a half level between ink and paper.
        const float Level =
            static_cast<float>(2 * Ink + static_cast<int>(Random() % (2 * (Paper - Ink) + 1))) / 2;
        const float Hysteresis = RandomHysteresis(Random, Paper - Ink);
        SCOPED_TRACE("row " + std::to_string(Trial) + ", level " + std::to_string(Level) +
                     ", hysteresis " + std::to_string(Hysteresis));
        FindEdgesAtLevel(Gray.data(), static_cast<std::int32_t>(Gray.size()), Level, Hysteresis,
                         Row);
        std::vector<double> Departure(Gray.size());
        for (std::size_t X = 0; X < Gray.size(); ++X)
            Departure[X] = Gray[X] - static_cast<double>(Level);
        ExpectEdges(Row, Gray, CrossingsByDefinition(Departure, Hysteresis));
    }
}

} // namespace
