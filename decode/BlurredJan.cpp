#include "decode/BlurredJan.h"

#include "decode/ReadBarcode.h"
#include "decode/Symbology.h"
#include "decode/TolerantRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace Symbology;

// An EAN-13 symbol's modules: its left guard at 0, six left digits from 3,
// the centre guard from 45, six right digits from 50, its right guard from
// 92, and 95 modules in all.
constexpr std::int32_t SymbolModules = 95;
constexpr std::int32_t DigitModules = 7;
constexpr std::int32_t DigitCount = 12;
constexpr std::int32_t HalfDigits = static_cast<std::int32_t>(DigitsPerHalf);
constexpr std::int32_t LeftDigitsStart = 3, RightDigitsStart = 50;
constexpr double CentreModule = 47.5; // the middle of the centre guard

constexpr std::int32_t DigitStart(std::int32_t Digit)
{
    return Digit < HalfDigits ? LeftDigitsStart + DigitModules * Digit
                              : RightDigitsStart + DigitModules * (Digit - HalfDigits);
}

// The bars of the guards, as modules [first, end).
constexpr std::array<std::array<std::int32_t, 2>, 6> GuardBars = {
    {{0, 1}, {2, 3}, {46, 47}, {48, 49}, {92, 93}, {94, 95}}};

// A digit's pattern as its seven modules, the first the most significant bit,
// a bar 1. Left-half digits begin with a space and end with a bar; right-half
// digits begin with a bar and end with a space, so no bar crosses from one
// digit into the next.
struct TPattern {
    std::uint8_t Modules;
    std::int8_t Digit;
    std::int8_t Parity;
    std::array<std::array<std::int8_t, 2>, 2> Bars; // its two bars, as modules [first, end)
};

constexpr std::uint8_t ModulesOf(std::int32_t Widths, bool BeginsWithBar)
{
    std::uint32_t Bits = 0;
    bool Bar = BeginsWithBar;
    for (const std::int32_t Divisor : {1000, 100, 10, 1}) {
        for (std::int32_t Module = 0; Module < Widths / Divisor % 10; ++Module)
            Bits = Bits << 1 | (Bar ? 1u : 0u);
        Bar = !Bar;
    }
    return static_cast<std::uint8_t>(Bits);
}

constexpr std::array<std::array<std::int8_t, 2>, 2> BarsOf(std::int32_t Widths, bool BeginsWithBar)
{
    std::array<std::array<std::int8_t, 2>, 2> Bars{};
    std::int32_t At = 0, Bar = 0;
    bool IsBar = BeginsWithBar;
    for (const std::int32_t Divisor : {1000, 100, 10, 1}) {
        const std::int32_t Width = Widths / Divisor % 10;
        if (IsBar)
            Bars[static_cast<std::size_t>(Bar++)] = {static_cast<std::int8_t>(At),
                                                     static_cast<std::int8_t>(At + Width)};
        At += Width;
        IsBar = !IsBar;
    }
    return Bars;
}

// The left half's patterns: the odd set, then the even set; the right half's:
// the right set.
constexpr std::int32_t LeftPatternCount = 20, RightPatternCount = 10;
constexpr auto LeftPatterns = [] {
    std::array<TPattern, LeftPatternCount> Patterns{};
    for (std::int8_t Digit = 0; Digit < 10; ++Digit) {
        Patterns[Digit] = {ModulesOf(JanOddSet[Digit], false), Digit, OddParity,
                           BarsOf(JanOddSet[Digit], false)};
        Patterns[10 + Digit] = {ModulesOf(JanEvenSet[Digit], false), Digit, EvenParity,
                                BarsOf(JanEvenSet[Digit], false)};
    }
    return Patterns;
}();
constexpr auto RightPatterns = [] {
    std::array<TPattern, RightPatternCount> Patterns{};
    for (std::int8_t Digit = 0; Digit < 10; ++Digit)
        Patterns[Digit] = {ModulesOf(JanRightSet[Digit], true), Digit, OddParity,
                           BarsOf(JanRightSet[Digit], true)};
    return Patterns;
}();

constexpr bool IsBar(std::uint8_t Modules, std::int32_t Module)
{
    return (Modules >> (DigitModules - 1 - Module) & 1u) != 0;
}

const TPattern& PatternAt(std::int32_t Digit, std::int32_t Choice)
{
    return Digit < HalfDigits ? LeftPatterns[static_cast<std::size_t>(Choice)]
                              : RightPatterns[static_cast<std::size_t>(Choice)];
}

// How dark each module of a digit is on average over the patterns that may
// stand there: a digit not yet known, as the model takes it.
template <std::size_t N>
constexpr std::array<float, DigitModules> AverageModules(const std::array<TPattern, N>& Patterns)
{
    std::array<float, DigitModules> Average{};
    for (std::int32_t Module = 0; Module < DigitModules; ++Module) {
        std::int32_t Bars = 0;
        for (const TPattern& Pattern : Patterns)
            Bars += IsBar(Pattern.Modules, Module) ? 1 : 0;
        Average[static_cast<std::size_t>(Module)] = static_cast<float>(Bars) / N;
    }
    return Average;
}
constexpr auto LeftAverage = AverageModules(LeftPatterns);
constexpr auto RightAverage = AverageModules(RightPatterns);
static_assert(LeftAverage[0] == 0 && LeftAverage[6] == 1 && RightAverage[0] == 1 &&
                  RightAverage[6] == 0,
              "no bar crosses from one digit into the next");

// The boundaries of a digit's modules where some pattern of its half
// begins a bar (Begins) or ends one (Ends): a left-half digit's first
// module is a space and its last a bar, a right-half digit's the other
// way round.
struct TBarEnds {
    std::array<bool, DigitModules + 1> Begins{}, Ends{};
};
template <std::size_t N> constexpr TBarEnds BarEndsOf(const std::array<TPattern, N>& Patterns)
{
    TBarEnds Used;
    for (const TPattern& Pattern : Patterns)
        for (const auto& [First, End] : Pattern.Bars) {
            Used.Begins[static_cast<std::size_t>(First)] = true;
            Used.Ends[static_cast<std::size_t>(End)] = true;
        }
    return Used;
}
constexpr TBarEnds LeftBarEnds = BarEndsOf(LeftPatterns);
constexpr TBarEnds RightBarEnds = BarEndsOf(RightPatterns);

// The standard normal distribution, from a table: the share of a blurred
// step's dark that lies before a point Z of its blur's widths past the step.
class TNormal {
  public:
    static constexpr double Reach = 3; // beyond this the share is 0 or 1, within 1.4e-3

    TNormal()
    {
        std::array<double, StepCount + 1> Share{};
        for (std::size_t I = 0; I < Share.size(); ++I)
            Share[I] = 0.5 * std::erfc(-(static_cast<double>(I) / Steps - Reach) / std::sqrt(2.0));
        for (std::size_t I = 0; I < StepCount; ++I)
            FSteps[I] = {Share[I], Share[I + 1] - Share[I]};
    }
    double operator()(double Z) const
    {
        if (!(Z > -Reach)) // also what is not a number
            return 0;
        if (!(Z < Reach))
            return 1;
        // 0 < At <= 2 Reach Steps: At's step is in the table, the last
        // taking its far end too.
        const double At = (Z + Reach) * Steps;
        const auto Index = static_cast<std::int32_t>(At);
        const double Part = At - static_cast<double>(Index);
        const TStep& Step = FSteps[static_cast<std::size_t>(Index)];
        return Step.Share + Part * Step.Rise;
    }

  private:
    static constexpr double Steps = 64; // a table's steps per unit of Z
    static constexpr std::int32_t StepCount = static_cast<std::int32_t>(2 * Reach * Steps) + 1;
    // The share at a step's start, and how much it rises to the next step's.
    struct TStep {
        double Share, Rise;
    };
    std::array<TStep, StepCount> FSteps{};
};

const TNormal Normal;

// Where a symbol lies on the row and how it was printed and blurred: the
// positions of its left end, of the middle of its centre guard and of its
// right end (each half with modules of its own width, as perspective leaves
// them), how far its blur spreads a sharp edge (a Gaussian's standard
// deviation, in modules, the pixels' own width included) and how much wider
// its bars print than their modules (both edges together), in modules.
struct TPlacement {
    double Left = 0, Centre = 0, Right = 0;
    double Blur = 0;
    double Spread = 0;

    // Whether the symbol's halves lie the right way round, neither narrower
    // than a quarter of the other (as in TolerantJan's perspective), and its
    // blur is a blur.
    bool Plausible() const
    {
        const double LeftHalf = Centre - Left, RightHalf = Right - Centre;
        return LeftHalf > 0 && RightHalf > 0 && LeftHalf >= MinHalfShare * RightHalf &&
               RightHalf >= MinHalfShare * LeftHalf && Blur >= MinBlur && std::isfinite(Right);
    }
    static constexpr double MinHalfShare = 0.25;
    static constexpr double MinBlur = 0.2;

    double Module(double At) const
    {
        return At < CentreModule ? (Centre - Left) / CentreModule
                                 : (Right - Centre) / (SymbolModules - CentreModule);
    }
    // The position of the boundary before module At (any, also beyond the symbol).
    double Boundary(double At) const
    {
        return At < CentreModule ? Left + (Centre - Left) * At / CentreModule
                                 : Centre + (Right - Centre) * (At - CentreModule) /
                                                (SymbolModules - CentreModule);
    }
};

// Pixels First .. End - 1 of a row: those whose centres lie in a stretch.
struct TPixels {
    std::int32_t First = 0, End = 0;
    std::int32_t Count() const { return End - First; }
};

// X as a pixel's index no less than Low and no more than High (Low where X
// is not a number).
std::int32_t PixelWithin(double X, std::int32_t Low, std::int32_t High)
{
    return X > Low ? (X < High ? static_cast<std::int32_t>(X) : High) : Low;
}

TPixels PixelsBetween(double From, double To, std::int32_t Length)
{
    const std::int32_t First = PixelWithin(std::ceil(From - 0.5), 0, Length);
    return {First, PixelWithin(std::ceil(To - 0.5), First, Length)};
}

// How the half of a symbol that holds a module is drawn on the row, in
// pixels: its modules' width, its blur's, half of how much wider its bars
// print, how far from a run's ends its blur reaches anything, and a
// pixel's width in blurs.
struct TDrawing {
    double Module = 0, Blur = 0, Spread = 0, Reach = 0, PerPixel = 0;

    TDrawing(const TPlacement& Place, double At)
        : Module(Place.Module(At)), Blur(Place.Blur * Module), Spread(Place.Spread * Module / 2),
          Reach(TNormal::Reach * Blur), PerPixel(1 / Blur)
    {
    }
};

// Adds to Dark[X - Pixels.First], for each pixel X of Pixels, how dark the
// run between boundaries From and To of a half drawn as Drawing says makes
// it when it is Value dark: a bar (Value 1) as wide as the spread makes it,
// an average of patterns as wide as its modules.
void AddRun(const TDrawing& Drawing, double From, double To, double Value, TPixels Pixels,
            double* Dark)
{
    if (Value == 1) {
        From -= Drawing.Spread;
        To += Drawing.Spread;
    }
    // A run whose blur reaches no pixel adds nothing.
    if (!(From - Drawing.Reach < Pixels.End) || !(To + Drawing.Reach > Pixels.First - 1))
        return;
    const std::int32_t Begin =
        PixelWithin(std::floor(From - Drawing.Reach), Pixels.First, Pixels.End);
    const std::int32_t Stop = PixelWithin(std::ceil(To + Drawing.Reach) + 1, Begin, Pixels.End);
    // Each pixel's centre lies a pixel further along than the one before:
    // its distances from the run's ends, in blurs, step down alike.
    const double PerPixel = Drawing.PerPixel;
    double ToEnd = (To - (Begin + 0.5)) * PerPixel, ToStart = (From - (Begin + 0.5)) * PerPixel;
    std::int32_t X = Begin;
    // A pixel both ends lie a reach or more ahead of, or behind, gets nothing
    // from the run; once behind, so does every pixel after, the distances
    // only falling (the blur is positive in every placement drawn).
    for (; X < Stop && ToEnd >= TNormal::Reach && ToStart >= TNormal::Reach; ++X) {
        ToEnd -= PerPixel;
        ToStart -= PerPixel;
    }
    for (; X < Stop; ++X, ToEnd -= PerPixel, ToStart -= PerPixel) {
        if (!(ToEnd > -TNormal::Reach) && !(ToStart > -TNormal::Reach))
            break;
        Dark[X - Pixels.First] += Value * (Normal(ToEnd) - Normal(ToStart));
    }
}

// The boundaries of a digit's modules, from the one before its first.
using TDigitBoundaries = std::array<double, DigitModules + 1>;

TDigitBoundaries DigitBoundaries(const TPlacement& Place, std::int32_t Start)
{
    TDigitBoundaries Boundaries{};
    for (std::int32_t K = 0; K <= DigitModules; ++K)
        Boundaries[static_cast<std::size_t>(K)] = Place.Boundary(Start + K);
    return Boundaries;
}

// The same for the bars of a digit's pattern between Boundaries.
void AddPattern(const TDrawing& Drawing, const TDigitBoundaries& Boundaries,
                const TPattern& Pattern, TPixels Pixels, double* Dark)
{
    for (const auto& [First, End] : Pattern.Bars)
        AddRun(Drawing, Boundaries[static_cast<std::size_t>(First)],
               Boundaries[static_cast<std::size_t>(End)], 1, Pixels, Dark);
}

// The same for a digit not known: each module as dark as the patterns that
// may stand there are on average (those known to be bars as bars).
void AddAverage(const TDrawing& Drawing, const TDigitBoundaries& Boundaries, std::int32_t Digit,
                TPixels Pixels, double* Dark)
{
    const auto& Average = Digit < HalfDigits ? LeftAverage : RightAverage;
    for (std::size_t Module = 0; Module < DigitModules; ++Module)
        if (const double Value = Average[Module]; Value > 0)
            AddRun(Drawing, Boundaries[Module], Boundaries[Module + 1], Value, Pixels, Dark);
}

// The same for digit Digit, as Known says: its pattern, or its average
// where Known is -1.
void AddDigit(const TPlacement& Place, const TDrawing& Drawing, std::int32_t Digit,
              std::int8_t Known, TPixels Pixels, double* Dark)
{
    const TDigitBoundaries Boundaries = DigitBoundaries(Place, DigitStart(Digit));
    if (Known >= 0)
        AddPattern(Drawing, Boundaries, PatternAt(Digit, Known), Pixels, Dark);
    else
        AddAverage(Drawing, Boundaries, Digit, Pixels, Dark);
}

// The same for the guards, each half drawn as Halves says.
void AddGuards(const TPlacement& Place, const TDrawing (&Halves)[2], TPixels Pixels, double* Dark)
{
    for (const auto& [First, End] : GuardBars)
        AddRun(Halves[First < CentreModule ? 0 : 1], Place.Boundary(First), Place.Boundary(End), 1,
               Pixels, Dark);
}

// Which pattern each digit is: an index into LeftPatterns for the left half's,
// RightPatterns for the right half's; -1 for a digit not known.
using TChoice = std::array<std::int8_t, DigitCount>;
constexpr TChoice NoneKnown = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Adds how dark the whole symbol makes Pixels: the guards, the digits whose
// patterns Choice knows, the others at their average.
void AddSymbol(const TPlacement& Place, const TChoice& Choice, TPixels Pixels, double* Dark)
{
    const TDrawing Halves[2] = {{Place, 0}, {Place, SymbolModules - 1}};
    AddGuards(Place, Halves, Pixels, Dark);
    for (std::int32_t Digit = 0; Digit < DigitCount; ++Digit) {
        const TDrawing& Drawing = Halves[Digit < HalfDigits ? 0 : 1];
        // A digit far from every pixel adds nothing.
        const double Reach = TNormal::Reach * Place.Blur * Drawing.Module + 1;
        if (Place.Boundary(DigitStart(Digit) + DigitModules) + Reach < Pixels.First ||
            Place.Boundary(DigitStart(Digit)) - Reach > Pixels.End)
            continue;
        AddDigit(Place, Drawing, Digit, Choice[static_cast<std::size_t>(Digit)], Pixels, Dark);
    }
}

// The light level and the contrast of the row, each straight between three
// knots: the symbol's left end, its centre and its right end. The row is the
// light level less the contrast times how dark the model makes a pixel.
struct TLighting {
    std::array<double, 3> Knots{}, Light{}, Contrast{};

    std::array<double, 3> Weights(double X) const
    {
        if (X <= Knots[0])
            return {1, 0, 0};
        if (X >= Knots[2])
            return {0, 0, 1};
        if (X < Knots[1]) {
            const double T = (X - Knots[0]) / (Knots[1] - Knots[0]);
            return {1 - T, T, 0};
        }
        const double T = (X - Knots[1]) / (Knots[2] - Knots[1]);
        return {0, 1 - T, T};
    }
    std::pair<double, double> At(double X) const
    {
        const auto W = Weights(X);
        return {W[0] * Light[0] + W[1] * Light[1] + W[2] * Light[2],
                W[0] * Contrast[0] + W[1] * Contrast[1] + W[2] * Contrast[2]};
    }
    bool DarkOnLight() const { return std::ranges::min(Contrast) > 0; }
    bool operator==(const TLighting&) const = default;
};

// The guards' windows, in modules: the quiet zone's last modules, the left
// guard and the first digit's first module; the left half's last module, the
// centre guard and the right half's first; the right half's last, the right
// guard and the quiet zone's first modules. Beside them lie the digits, not
// yet known, taken at their average.
constexpr double QuietModules = 3;
constexpr std::array<std::array<double, 2>, 3> GuardWindows = {
    {{-QuietModules, 4}, {44, 51}, {91, SymbolModules + QuietModules}}};
// The centre guard's bars and the digits' bars beside it alternate module by
// module: moved two modules it fits as well, so it is sought only this far
// from the middle between the ends.
constexpr double CentreReach = 0.75;

// A straight fit of a guard's window to how dark the model makes it: the
// light level, the contrast, and the sum of the squares it leaves.
struct TLevels {
    double Light = 0, Contrast = 0, Error = std::numeric_limits<double>::infinity();
};

class TModel {
  public:
    explicit TModel(const std::vector<float>& Row) : FRow(Row) {}

    TLevels FitWindow(const TPlacement& Place, std::size_t Guard)
    {
        const TPixels Pixels = Span(Place, GuardWindows[Guard][0], GuardWindows[Guard][1]);
        TLevels Levels;
        const std::int32_t Count = Pixels.Count();
        if (Count < 4)
            return Levels;
        FDark.assign(static_cast<std::size_t>(Count), 0);
        AddSymbol(Place, NoneKnown, Pixels, FDark.data());
        double SumD = 0, SumY = 0, SumDD = 0, SumDY = 0, SumYY = 0;
        for (std::int32_t I = 0; I < Count; ++I) {
            const double Dark = FDark[static_cast<std::size_t>(I)];
            const double Y = FRow[static_cast<std::size_t>(Pixels.First + I)];
            SumD += Dark;
            SumY += Y;
            SumDD += Dark * Dark;
            SumDY += Dark * Y;
            SumYY += Y * Y;
        }
        const double N = Count;
        const double VarD = SumDD - SumD * SumD / N, CovDY = SumDY - SumD * SumY / N;
        const double VarY = SumYY - SumY * SumY / N;
        if (VarD <= 1e-9)
            return Levels;
        const double Slope = CovDY / VarD;
        Levels.Contrast = -Slope;
        Levels.Light = (SumY - Slope * SumD) / N;
        Levels.Error = std::max(0.0, VarY - Slope * CovDY);
        return Levels;
    }

    // Places the guards: each of the left end, the centre and the right end
    // moved in steps of Step modules up to Reach either way (the centre about
    // the middle between the ends), the place that explains its guard's
    // window best kept, in turn; and the lighting they show.
    TLighting PlaceGuards(TPlacement& Place, double Reach, double Step)
    {
        TLighting Lighting;
        double* const Anchors[3] = {&Place.Left, &Place.Centre, &Place.Right};
        for (std::size_t Guard : {0, 2, 1}) {
            const double From = Guard == 1 ? (Place.Left + Place.Right) / 2 : *Anchors[Guard];
            const double Own = Guard == 1 ? std::min(Reach, CentreReach) : Reach;
            const double Module = Place.Module(Guard == 2 ? SymbolModules - 1 : 0);
            double Best = From;
            TLevels BestLevels;
            for (double Shift = -Own; Shift <= Own + 1e-9; Shift += Step) {
                *Anchors[Guard] = From + Shift * Module;
                const TLevels Levels = FitWindow(Place, Guard);
                if (Levels.Contrast > 0 && Levels.Error < BestLevels.Error) {
                    BestLevels = Levels;
                    Best = *Anchors[Guard];
                }
            }
            *Anchors[Guard] = Best;
            Lighting.Light[Guard] = BestLevels.Light;
            Lighting.Contrast[Guard] = BestLevels.Contrast;
        }
        Lighting.Knots = {Place.Left, Place.Centre, Place.Right};
        return Lighting;
    }

    struct TDigits {
        TChoice Choice = NoneKnown;
        // The least by which any other pattern of any digit explains the row
        // worse, with the other digits chosen at their best around it.
        double Margin = std::numeric_limits<double>::infinity();
    };

    // The digits that explain the row best once the symbol is placed and lit:
    // each half's patterns chosen together (a digit's bars blur into its
    // neighbours'), each digit's stretch of pixels judged with the digit
    // before it in the half as chosen, and the others as Known says (at their
    // average where it knows none).
    TDigits ReadDigits(const TPlacement& Place, const TLighting& Lighting, const TChoice& Known)
    {
        TDigits Result;
        Render(Place, Known);
        for (std::int32_t Half = 0; Half < 2; ++Half)
            ReadHalf(Place, Lighting, Half, Result);
        return Result;
    }

    // How dark the symbol makes each pixel from its quiet zone before to its
    // quiet zone after, into FDark over FWhole, and how dark each digit alone
    // makes them, into FByDigit: the digits Known knows as their patterns,
    // the others at their average. ReadHalf reads the digits under it.
    void Render(const TPlacement& Place, const TChoice& Known)
    {
        FWhole = Span(Place, -QuietModules, SymbolModules + QuietModules);
        const auto N = static_cast<std::size_t>(FWhole.Count());
        FDark.assign(N, 0);
        const TDrawing Halves[2] = {{Place, 0}, {Place, SymbolModules - 1}};
        AddGuards(Place, Halves, FWhole, FDark.data());
        FByDigit.assign(N * DigitCount, 0);
        for (std::int32_t Digit = 0; Digit < DigitCount; ++Digit) {
            double* const Own = &FByDigit[N * static_cast<std::size_t>(Digit)];
            AddDigit(Place, Halves[Digit < HalfDigits ? 0 : 1], Digit,
                     Known[static_cast<std::size_t>(Digit)], FWhole, Own);
            for (std::size_t I = 0; I < N; ++I)
                FDark[I] += Own[I];
        }
    }

    // Reads one half's digits (0 the left, 1 the right) as ReadDigits does,
    // under what Render rendered last, into Result: the half's choice, and
    // its margin where that is less than Result's.
    void ReadHalf(const TPlacement& Place, const TLighting& Lighting, std::int32_t Half,
                  TDigits& Result)
    {
        const std::int32_t Count = Half == 0 ? LeftPatternCount : RightPatternCount;
        const std::int32_t First = Half * HalfDigits;
        for (std::int32_t D = 0; D < HalfDigits; ++D)
            Costs(Place, Lighting, First + D, D > 0, Count);
        // The best choice of the half, forward and back: through each
        // pattern of each digit.
        using TRow = std::array<double, LeftPatternCount>;
        std::array<TRow, DigitsPerHalf> Forward{}, Backward{};
        std::array<std::array<std::int8_t, LeftPatternCount>, DigitsPerHalf> From{};
        for (std::int32_t P = 0; P < Count; ++P)
            Forward[0][P] = Cost(0, 0, P);
        for (std::size_t D = 1; D < DigitsPerHalf; ++D)
            for (std::int32_t P = 0; P < Count; ++P) {
                double Best = std::numeric_limits<double>::infinity();
                for (std::int32_t Q = 0; Q < Count; ++Q)
                    if (const double Path = Forward[D - 1][Q] + Cost(D, Q, P); Path < Best) {
                        Best = Path;
                        From[D][P] = static_cast<std::int8_t>(Q);
                    }
                Forward[D][P] = Best;
            }
        for (std::size_t D = DigitsPerHalf - 1; D-- > 0;)
            for (std::int32_t P = 0; P < Count; ++P) {
                double Best = std::numeric_limits<double>::infinity();
                for (std::int32_t R = 0; R < Count; ++R)
                    Best = std::min(Best, Cost(D + 1, P, R) + Backward[D + 1][R]);
                Backward[D][P] = Best;
            }
        const TRow& Ends = Forward[DigitsPerHalf - 1];
        const auto Last = static_cast<std::int8_t>(
            std::min_element(Ends.begin(), Ends.begin() + Count) - Ends.begin());
        const double Best = Ends[static_cast<std::size_t>(Last)];
        Result.Choice[First + HalfDigits - 1] = Last;
        for (std::size_t D = DigitsPerHalf - 1; D > 0; --D)
            Result.Choice[First + D - 1] = From[D][Result.Choice[First + D]];
        for (std::size_t D = 0; D < DigitsPerHalf; ++D)
            for (std::int32_t P = 0; P < Count; ++P)
                if (P != Result.Choice[First + D])
                    Result.Margin = std::min(Result.Margin, Forward[D][P] + Backward[D][P] - Best);
    }

    // How well the whole symbol Choice spells, placed and blurred as Place
    // says, explains the row from its quiet zone before to its quiet zone
    // after: the lighting fitted to it (into Lighting), and what the fit
    // leaves per pixel, in contrasts squared; infinity where no lighting
    // with dark bars on light fits.
    double Error(const TPlacement& Place, const TChoice& Choice, TLighting& Lighting)
    {
        const double Infinite = std::numeric_limits<double>::infinity();
        const auto Pixels = DarkOfSymbol(Place, Choice);
        if (!Pixels)
            return Infinite;
        Lighting.Knots = {Place.Left, Place.Centre, Place.Right};
        // The row is the sum of Light[k] W[k] less the sum of Contrast[k] W[k]
        // times the darkness: linear in the six levels, fitted by least squares.
        std::array<std::array<double, 6>, 6> Normal{};
        std::array<double, 6> Right{};
        const auto TermsAt = [&](std::int32_t I) {
            const double Dark = FDark[static_cast<std::size_t>(I)];
            const auto W = Lighting.Weights(Pixels->First + I + 0.5);
            return std::array<double, 6>{W[0],         W[1],         W[2],
                                         -W[0] * Dark, -W[1] * Dark, -W[2] * Dark};
        };
        for (std::int32_t I = 0; I < Pixels->Count(); ++I) {
            const auto Term = TermsAt(I);
            const double Y = FRow[static_cast<std::size_t>(Pixels->First + I)];
            for (std::size_t A = 0; A < 6; ++A) {
                for (std::size_t B = A; B < 6; ++B)
                    Normal[A][B] += Term[A] * Term[B];
                Right[A] += Term[A] * Y;
            }
        }
        for (std::size_t A = 0; A < 6; ++A)
            for (std::size_t B = 0; B < A; ++B)
                Normal[A][B] = Normal[B][A];
        if (!Solve(Normal, Right))
            return Infinite;
        for (std::size_t K = 0; K < 3; ++K) {
            Lighting.Light[K] = Right[K];
            Lighting.Contrast[K] = Right[3 + K];
        }
        if (!Lighting.DarkOnLight())
            return Infinite;
        return Leftover(*Pixels, Lighting);
    }

    // Moves the ends, the centre, the blur and the spread, each in turn and
    // in ever smaller steps, while the symbol Choice spells explains the row
    // better; what the best fit leaves per pixel.
    double Refine(TPlacement& Place, const TChoice& Choice, TLighting& Lighting)
    {
        double Least = Error(Place, Choice, Lighting);
        // In modules, for the places; in modules of blur and of spread.
        std::array<double, 5> Steps = {0.25, 0.25, 0.25, 0.1, 0.1};
        for (int Round = 0; Round < RefineRounds; ++Round) {
            // Each move is judged under the lighting fitted last, which a
            // small move hardly changes; it is fitted again after each round.
            for (std::size_t Which = 0; Which < Steps.size(); ++Which)
                for (const double Way : {-1.0, 1.0})
                    for (int Moves = 0; Moves < MaxMoves; ++Moves) {
                        TPlacement Moved = Place;
                        const double Step = Way * Steps[Which];
                        const double Module = Place.Module(CentreModule);
                        double* const Parts[5] = {&Moved.Left, &Moved.Centre, &Moved.Right,
                                                  &Moved.Blur, &Moved.Spread};
                        *Parts[Which] += Which < 3 ? Step * Module : Step;
                        if (!Moved.Plausible())
                            break;
                        const double Fit = Miss(Moved, Choice, Lighting);
                        if (!(Fit < Least))
                            break;
                        Least = Fit;
                        Place = Moved;
                    }
            TLighting Lit;
            if (const double Fit = Error(Place, Choice, Lit); Fit <= Least) {
                Least = Fit;
                Lighting = Lit;
            }
            for (double& Step : Steps)
                Step /= 2;
        }
        return Least;
    }

    // What the symbol Choice spells, placed as Place says and lit as Lighting
    // says, leaves of the row per pixel, in contrasts squared.
    double Miss(const TPlacement& Place, const TChoice& Choice, const TLighting& Lighting)
    {
        const auto Pixels = DarkOfSymbol(Place, Choice);
        return Pixels ? Leftover(*Pixels, Lighting) : std::numeric_limits<double>::infinity();
    }

  private:
    static constexpr int RefineRounds = 3;
    static constexpr int MaxMoves = 8;

    // How dark the symbol Choice spells makes each pixel from its quiet zone
    // before to its quiet zone after, into FDark; those pixels, or nothing
    // where the row holds too few of them to judge the symbol by.
    std::optional<TPixels> DarkOfSymbol(const TPlacement& Place, const TChoice& Choice)
    {
        const TPixels Pixels = Span(Place, -QuietModules, SymbolModules + QuietModules);
        if (Pixels.Count() < SymbolModules)
            return std::nullopt;
        FDark.assign(static_cast<std::size_t>(Pixels.Count()), 0);
        AddSymbol(Place, Choice, Pixels, FDark.data());
        return Pixels;
    }

    // What the model in FDark, lit as Lighting says, leaves of the row over
    // Pixels, per pixel, in contrasts squared.
    double Leftover(TPixels Pixels, const TLighting& Lighting)
    {
        const double* const Target = Targets(Pixels, Lighting);
        double Sum = 0;
        for (std::int32_t I = 0; I < Pixels.Count(); ++I) {
            const double Miss = Target[Pixels.First + I] - FDark[static_cast<std::size_t>(I)];
            Sum += Miss * Miss;
        }
        return Sum / Pixels.Count();
    }

    // How far below its light level each pixel of the row lies, in its
    // contrast, as Lighting lights it, at the pixel's index: for Pixels at
    // least. Kept for the pixels asked for under the lighting asked for last:
    // a placement moved a little is judged under the same lighting.
    const double* Targets(TPixels Pixels, const TLighting& Lighting)
    {
        if (Lighting != FTargetLighting || FTargetFirst == FTargetEnd) {
            FTargetLighting = Lighting;
            FTargetFirst = FTargetEnd = Pixels.First;
        }
        FTargets.resize(FRow.size());
        const auto Fill = [&](std::int32_t From, std::int32_t To) {
            for (std::int32_t X = From; X < To; ++X) {
                const auto [Light, Contrast] = Lighting.At(X + 0.5);
                FTargets[static_cast<std::size_t>(X)] =
                    (Light - FRow[static_cast<std::size_t>(X)]) / Contrast;
            }
        };
        // The pixels kept stay one stretch: those between it and Pixels are
        // worked out too.
        if (Pixels.First < FTargetFirst) {
            Fill(Pixels.First, FTargetFirst);
            FTargetFirst = Pixels.First;
        }
        if (Pixels.End > FTargetEnd) {
            Fill(FTargetEnd, Pixels.End);
            FTargetEnd = Pixels.End;
        }
        return FTargets.data();
    }

    TPixels Span(const TPlacement& Place, double FromModule, double ToModule) const
    {
        return PixelsBetween(Place.Boundary(FromModule), Place.Boundary(ToModule),
                             static_cast<std::int32_t>(FRow.size()));
    }

    // Fills FCost for digit Digit of a half of Count patterns: the sum of the
    // squares the model leaves over the digit's pixels for each pattern after
    // each pattern of the digit before (WithPrevious) or after what Render
    // was told of it.
    void Costs(const TPlacement& Place, const TLighting& Lighting, std::int32_t Digit,
               bool WithPrevious, std::int32_t Count)
    {
        const std::int32_t Start = DigitStart(Digit);
        const TPixels Pixels = Span(Place, Start, Start + DigitModules);
        const auto N = static_cast<std::size_t>(Pixels.Count());
        // How much darker than the rest of the symbol makes it each pixel is:
        // the rest is the whole but this digit and the one before.
        const auto Whole = static_cast<std::size_t>(FWhole.Count());
        const double* const Own = &FByDigit[Whole * static_cast<std::size_t>(Digit)];
        const double* const Before =
            &FByDigit[Whole * static_cast<std::size_t>(std::max(Digit - 1, 0))];
        FMiss.resize(N);
        const double* const Target = Targets(Pixels, Lighting) + Pixels.First;
        for (std::size_t I = 0; I < N; ++I) {
            const auto At = static_cast<std::size_t>(Pixels.First - FWhole.First) + I;
            const double Rest = FDark[At] - Own[At] - (WithPrevious ? Before[At] : 0);
            FMiss[I] = Target[I] - Rest;
        }
        FOwn.resize(N * LeftPatternCount);
        FBefore.resize(N * LeftPatternCount);
        // Where the blur of the digit's own boundaries ends, its patterns add nothing.
        const std::size_t Set = SetPatterns(Place, Digit, Start, Pixels, Count, FOwn);
        for (std::size_t P = 0; P < static_cast<std::size_t>(Count); ++P)
            std::fill(FOwn.begin() + N * P + Set, FOwn.begin() + N * (P + 1), 0.0);
        const std::size_t D = static_cast<std::size_t>(Digit % HalfDigits);
        // The digit before darkens only the first pixels, as far as its blur
        // reaches: the sum of the squares is the pattern's own, mended there
        // by the squares of what the digit before adds, less twice what it
        // adds times what the pattern leaves. What each pattern before adds
        // to those pixels is held pixel by pixel, every pattern side by side.
        const std::size_t Previous = WithPrevious ? static_cast<std::size_t>(Count) : 1;
        std::size_t Reached = 0;
        if (WithPrevious) {
            const std::size_t Blurred =
                SetPatterns(Place, Digit, Start - DigitModules, Pixels, Count, FBefore);
            for (std::size_t Q = 0; Q < Previous; ++Q)
                for (std::size_t I = Blurred; I > Reached; --I)
                    if (FBefore[N * Q + I - 1] != 0) {
                        Reached = I;
                        break;
                    }
        }
        std::array<double, LeftPatternCount> Squares{};
        FAdded.resize(Reached * LeftPatternCount);
        for (std::size_t Q = 0; Q < Previous; ++Q)
            for (std::size_t I = 0; I < Reached; ++I) {
                const double Added = FBefore[N * Q + I];
                Squares[Q] += Added * Added;
                FAdded[I * LeftPatternCount + Q] = Added;
            }
        for (std::int32_t P = 0; P < Count; ++P) {
            double* const Own = &FOwn[N * static_cast<std::size_t>(P)];
            double Sum = 0;
            for (std::size_t I = 0; I < N; ++I) {
                Own[I] = FMiss[I] - Own[I]; // what the pattern leaves
                Sum += Own[I] * Own[I];
            }
            std::array<double, LeftPatternCount> Across{};
            for (std::size_t I = 0; I < Reached; ++I)
                for (std::size_t Q = 0; Q < Previous; ++Q)
                    Across[Q] += FAdded[I * LeftPatternCount + Q] * Own[I];
            for (std::size_t Q = 0; Q < Previous; ++Q)
                FCost[D][Q][static_cast<std::size_t>(P)] = Sum + Squares[Q] - 2 * Across[Q];
        }
    }

    // How dark each of the Count patterns of Digit's half, placed from
    // module Start, makes each pixel: into Dark[N * pattern + pixel], Dark
    // holding at least N * Count. Every pattern's bars begin and end on the same
    // eight boundaries, each blurred once for all. Where a pixel lies so far
    // past every boundary that the blur reaches it from none, so do all
    // after it: those are left as they were, all patterns adding nothing
    // there, and the number of pixels set is returned.
    static std::size_t SetPatterns(const TPlacement& Place, std::int32_t Digit, std::int32_t Start,
                                   TPixels Pixels, std::int32_t Count, std::vector<double>& Dark)
    {
        const TDrawing Drawing(Place, Start);
        const double Blur = Drawing.Blur, Spread = Drawing.Spread;
        const TBarEnds& Used = Digit < HalfDigits ? LeftBarEnds : RightBarEnds;
        const TDigitBoundaries Boundaries = DigitBoundaries(Place, Start);
        const auto N = static_cast<std::size_t>(Pixels.Count());
        std::array<double, DigitModules + 1> Begun{}, Ended{};
        for (std::size_t I = 0; I < N; ++I) {
            const double Centre = Pixels.First + static_cast<double>(I) + 0.5;
            bool Reaches = false;
            for (std::size_t K = 0; K < Boundaries.size(); ++K) {
                if (Used.Begins[K]) {
                    const double Z = (Boundaries[K] - Spread - Centre) / Blur;
                    Begun[K] = Normal(Z);
                    Reaches |= Z > -TNormal::Reach;
                }
                if (Used.Ends[K]) {
                    const double Z = (Boundaries[K] + Spread - Centre) / Blur;
                    Ended[K] = Normal(Z);
                    Reaches |= Z > -TNormal::Reach;
                }
            }
            // A plausible placement's blur is positive: each further pixel
            // lies further past every boundary.
            if (!Reaches)
                return I;
            for (std::int32_t P = 0; P < Count; ++P) {
                double Sum = 0;
                for (const auto& [First, End] : PatternAt(Digit, P).Bars)
                    Sum += Ended[static_cast<std::size_t>(End)] -
                           Begun[static_cast<std::size_t>(First)];
                Dark[N * static_cast<std::size_t>(P) + I] = Sum;
            }
        }
        return N;
    }

    double Cost(std::size_t D, std::int32_t Q, std::int32_t P) const
    {
        return FCost[D][static_cast<std::size_t>(Q)][static_cast<std::size_t>(P)];
    }

    // Solves the 6 x 6 system A x = B into B; false when it is singular.
    static bool Solve(std::array<std::array<double, 6>, 6>& A, std::array<double, 6>& B)
    {
        for (std::size_t Column = 0; Column < 6; ++Column) {
            std::size_t Pivot = Column;
            for (std::size_t Row = Column + 1; Row < 6; ++Row)
                if (std::abs(A[Row][Column]) > std::abs(A[Pivot][Column]))
                    Pivot = Row;
            if (std::abs(A[Pivot][Column]) < 1e-9)
                return false;
            std::swap(A[Pivot], A[Column]);
            std::swap(B[Pivot], B[Column]);
            for (std::size_t Row = 0; Row < 6; ++Row) {
                if (Row == Column)
                    continue;
                const double Factor = A[Row][Column] / A[Column][Column];
                for (std::size_t K = Column; K < 6; ++K)
                    A[Row][K] -= Factor * A[Column][K];
                B[Row] -= Factor * B[Column];
            }
        }
        for (std::size_t Row = 0; Row < 6; ++Row)
            B[Row] /= A[Row][Row];
        return true;
    }

    const std::vector<float>& FRow;
    std::vector<double> FDark, FMiss, FOwn, FBefore, FByDigit;
    // What Targets keeps: the pixels FTargetFirst .. FTargetEnd - 1 of
    // FTargets, lit as FTargetLighting says.
    std::vector<double> FTargets;
    TLighting FTargetLighting;
    std::int32_t FTargetFirst = 0, FTargetEnd = 0;
    std::vector<double> FAdded; // of the digit before, [pixel][pattern]: see Costs
    TPixels FWhole;
    // Left as it comes: Costs sets every cost a half's choice reads before
    // it is read.
    std::array<std::array<std::array<double, LeftPatternCount>, LeftPatternCount>, DigitsPerHalf>
        FCost;
};

// The first digit the left half's parities name, or '\0' where they name
// none; the right half's digits need not be known.
char FirstDigitOf(const TChoice& Choice)
{
    std::array<std::int32_t, DigitsPerHalf> Parity{};
    for (std::int32_t Digit = 0; Digit < HalfDigits; ++Digit)
        Parity[static_cast<std::size_t>(Digit)] =
            PatternAt(Digit, Choice[static_cast<std::size_t>(Digit)]).Parity;
    return FindJanPrefix(Parity.data(), HalfDigits - 1);
}

// The text the patterns spell, or empty where the left half's parities name
// no first digit.
std::string TextOf(const TChoice& Choice)
{
    const char Prefix = FirstDigitOf(Choice);
    if (Prefix == '\0')
        return {};
    std::string Text(DigitCount + 1, Prefix);
    for (std::int32_t Digit = 0; Digit < DigitCount; ++Digit)
        Text[static_cast<std::size_t>(1 + Digit)] = static_cast<char>(
            '0' + PatternAt(Digit, Choice[static_cast<std::size_t>(Digit)]).Digit);
    return Text;
}

// What reading a candidate gave: the text its best fit spells (empty where
// the parities name no first digit), what that fit leaves per pixel and the
// least by which any other pattern of any digit explains the row worse (in
// contrasts squared), and where it placed the symbol and how it blurred it.
struct TFit {
    std::string Text;
    double Error = std::numeric_limits<double>::infinity();
    double Margin = 0;
    TPlacement Place;
};

// The blurs and the spread the fit starts from, in modules: the model's
// digits are first chosen under each, and the choice the whole symbol fits
// best is refined.
constexpr std::array<double, 3> StartingBlurs = {0.6, 1.0, 1.4};
constexpr double StartingSpread = 0.1;
// The guards are sought this far either way from where the quiet zones end,
// in steps of a quarter module, then within a quarter module in eighths.
constexpr double GuardReach = 1.5;

TFit ReadCandidate(TModel& Model, double Left, double Right)
{
    // A symbol placed and lit under one of the starting blurs, and the
    // digits read on it so far.
    struct THypothesis {
        TPlacement Place;
        TLighting Lighting;
        TModel::TDigits Digits;
        double Error = std::numeric_limits<double>::infinity();
    };
    std::optional<THypothesis> Best;
    // Reads the right half of a hypothesis whose symbol the model rendered
    // last, and judges its choice. Each digit's cost took its neighbours at
    // their average, which favours too much blur: a choice is judged by how
    // well the whole symbol it spells explains the row, the first best kept.
    const auto Judge = [&](THypothesis& Hypothesis) {
        Model.ReadHalf(Hypothesis.Place, Hypothesis.Lighting, 1, Hypothesis.Digits);
        Hypothesis.Error =
            Model.Error(Hypothesis.Place, Hypothesis.Digits.Choice, Hypothesis.Lighting);
        if (!Best || Hypothesis.Error < Best->Error)
            Best = Hypothesis;
    };
    // The best choice is refined only where its parities name a first digit
    // (see below): while no left half read names one, none is judged, and
    // those read are judged, in turn, once one does.
    std::array<THypothesis, StartingBlurs.size()> Unnamed;
    std::size_t UnnamedCount = 0;
    bool Named = false;
    // The guards are placed once, under the middle blur.
    TPlacement Placed{Left, (Left + Right) / 2, Right, StartingBlurs[1], StartingSpread};
    Model.PlaceGuards(Placed, GuardReach, 0.25);
    for (const double Blur : StartingBlurs) {
        THypothesis Hypothesis;
        Hypothesis.Place = Placed;
        Hypothesis.Place.Blur = Blur;
        Hypothesis.Lighting = Model.PlaceGuards(Hypothesis.Place, 0.25, 0.125);
        if (!Hypothesis.Lighting.DarkOnLight() || !Hypothesis.Place.Plausible())
            continue;
        Model.Render(Hypothesis.Place, NoneKnown);
        Model.ReadHalf(Hypothesis.Place, Hypothesis.Lighting, 0, Hypothesis.Digits);
        if (!Named && FirstDigitOf(Hypothesis.Digits.Choice) == '\0') {
            Unnamed[UnnamedCount++] = Hypothesis;
            continue;
        }
        Named = true;
        // Those read before are judged first, each rendered again, and this
        // one after them.
        for (std::size_t I = 0; I < UnnamedCount; ++I) {
            Model.Render(Unnamed[I].Place, NoneKnown);
            Judge(Unnamed[I]);
        }
        if (UnnamedCount > 0)
            Model.Render(Hypothesis.Place, NoneKnown);
        UnnamedCount = 0;
        Judge(Hypothesis);
    }
    TFit Fit;
    // A choice whose parities name no first digit is far from a symbol: it
    // is not refined. (Over the photographs at hand, nine in ten of the
    // stretches that read passed this, one in eight of those that did not.)
    if (!Best || TextOf(Best->Digits.Choice).empty())
        return Fit;
    Model.Refine(Best->Place, Best->Digits.Choice, Best->Lighting);
    const auto Digits = Model.ReadDigits(Best->Place, Best->Lighting, Best->Digits.Choice);
    TLighting Lighting;
    Fit.Text = TextOf(Digits.Choice);
    Fit.Error = Model.Error(Best->Place, Digits.Choice, Lighting);
    Fit.Margin = Digits.Margin;
    Fit.Place = Best->Place;
    return Fit;
}

// A fit is read as a text only when it is plausible and unambiguous:
// - its blur is at most MaxBlur modules (beyond, a model blurred enough fits
//   any ripple) and its bars at most MaxSpread modules wider or narrower;
// - it leaves at most MaxError of the contrast squared per pixel;
// - any other pattern of any digit leaves at least MinMargin more in all and
//   MarginOverDigit times what the fit leaves over a digit's pixels.
// Over the real photographs at hand, wrong texts whose check digit held came
// to a third of that last margin; their true texts mostly to ten times it.
constexpr double MaxBlur = 1.6;
constexpr double MaxSpread = 0.5;
constexpr double MaxError = 0.03;
constexpr double MinMargin = 0.05;
constexpr double MarginOverDigit = 2;

bool Unambiguous(const TFit& Fit)
{
    const double DigitPixels = DigitModules * (Fit.Place.Right - Fit.Place.Left) / SymbolModules;
    return !Fit.Text.empty() && Fit.Place.Blur <= MaxBlur &&
           std::abs(Fit.Place.Spread) <= MaxSpread && Fit.Error <= MaxError &&
           Fit.Margin >= MinMargin && Fit.Margin >= MarginOverDigit * Fit.Error * DigitPixels &&
           JanCheckDigitIsValid(Fit.Text);
}

// A candidate is a stretch of the row between two light runs at least
// QuietModules of its modules wide and at least as wide as any light run
// between them (blur runs thin bars into the spaces beside them, never into
// a wider light run than the quiet zones), its modules no narrower than
// MinModule pixels, holding at least MinEdges edges (an EAN-13 has 59
// between its quiet zones; blur leaves fewer). At most MaxCandidates are
// read on a row each way.
constexpr double MinModule = 1.0;
constexpr double BinnedModule = 1.5;
constexpr std::int32_t MinEdges = 20;
constexpr std::int32_t MaxCandidates = 4;

} // namespace

void TBlurredJanReader::Read(const std::uint8_t* Gray, std::int32_t Length, const TEdgeRow& Edges,
                             std::vector<TRowSymbol>& Found, float From, float To)
{
    if (Length <= 0)
        return;
    const auto Width = static_cast<float>(Length);
    FRow.assign(Gray, Gray + Length);
    FBinnedBy = 1;
    ReadWay(Edges, false, From, To, Found);
    std::reverse(FRow.begin(), FRow.end());
    FBinnedBy = 1;
    MirrorEdges(Edges, FMirrored);
    const std::size_t Forward = Found.size();
    ReadWay(FMirrored, true, Width - To, Width - From, Found);
    for (std::size_t I = Forward; I < Found.size(); ++I) {
        const float Left = Found[I].Left;
        Found[I].Left = Width - Found[I].Right;
        Found[I].Right = Width - Left;
    }
}

const std::vector<float>& TBlurredJanReader::Binned(std::int32_t By)
{
    if (By <= 1)
        return FRow;
    if (FBinnedBy != By) {
        FBinnedBy = By;
        FBinned.resize(FRow.size() / static_cast<std::size_t>(By));
        for (std::size_t I = 0; I < FBinned.size(); ++I) {
            float Sum = 0;
            for (std::size_t J = 0; J < static_cast<std::size_t>(By); ++J)
                Sum += FRow[I * static_cast<std::size_t>(By) + J];
            FBinned[I] = Sum / static_cast<float>(By);
        }
    }
    return FBinned;
}

void TBlurredJanReader::ReadWay(const TEdgeRow& Edges, bool Reversed, float From, float To,
                                std::vector<TRowSymbol>& Found)
{
    std::int32_t Candidates = 0;
    const std::int32_t Runs = Edges.RunCount();
    float ReadUntil = 0; // the end of the last symbol read: no other begins inside it
    for (std::int32_t Before = 0; Before < Runs && Candidates < MaxCandidates; Before += 2) {
        const float Quiet = Edges.RunWidth(Before);
        const float Start = Edges.RunEnd(Before);
        if (Start < ReadUntil)
            continue;
        if (Start >= To)
            break;
        float Inner = 0; // the widest light run after the quiet zone
        for (std::int32_t After = Before + 2; After < Runs && Candidates < MaxCandidates;
             After += 2) {
            const double Module = (Edges.RunStart(After) - Start) / SymbolModules;
            // The quiet zone before is too narrow for any longer stretch.
            if (Quiet < QuietModules * Module || Quiet < Inner)
                break;
            const float After1 = Edges.RunWidth(After);
            if (Module >= MinModule && After1 >= QuietModules * Module && After1 >= Inner &&
                After - Before - 1 >= MinEdges && Edges.RunStart(After) > From) {
                ++Candidates;
                // Modules wider than they need be cost time and tell no more:
                // the row is read with pixels binned to modules of about
                // BinnedModule pixels.
                const auto By = std::max(1, static_cast<std::int32_t>(Module / BinnedModule));
                const auto Scale = static_cast<double>(By);
                TModel Model(Binned(By));
                const TFit Fit = ReadCandidate(Model, Start / Scale, Edges.RunStart(After) / Scale);
                if (Unambiguous(Fit)) {
                    TRowSymbol& Symbol = Found.emplace_back();
                    Symbol.Text = Fit.Text;
                    Symbol.Left = static_cast<float>(Fit.Place.Left * Scale);
                    Symbol.Right = static_cast<float>(Fit.Place.Right * Scale);
                    Symbol.Reversed = Reversed;
                    ReadUntil = Edges.RunStart(After);
                    break;
                }
            }
            Inner = std::max(Inner, After1);
        }
    }
}
