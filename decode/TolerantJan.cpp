// JAN (EAN-13) on an edge row: the symbol is found by its left guard with a
// quiet zone before it, and each digit is judged against its own width.

#include "decode/ReadBarcode.h"
#include "decode/Symbology.h"
#include "decode/TolerantRow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using namespace Symbology;

constexpr std::int32_t SymbolRuns = JanRunCount;
constexpr float SymbolModules = 95;
constexpr float DigitModules = 7;

// Least light on either side of the symbol, in modules. The standard asks for
// 11 and 7; printed labels are often trimmed closer, and the guards, the
// widths and the check digit still have to agree.
constexpr float QuietZoneModules = 3;
// Ink spread: bars print wider and spaces narrower by the same amount. It is
// measured on the guards, whose elements are all one module, and taken off
// every element, up to this much (a quarter of a module at each edge).
constexpr float MaxSpreadModules = 0.25f;
// A guard element, after the spread is taken off, in modules of the symbol.
constexpr float GuardElementLow = 0.5f, GuardElementHigh = 1.6f;
// A digit's width against the seven modules where it lies; beyond these the
// row has lost or gained an edge.
constexpr float DigitWidthLow = 0.7f, DigitWidthHigh = 1.4f;
// The narrowest modules at one end of a symbol seen in perspective, against
// those at the other.
constexpr float MinEndModules = 0.25f;
// A digit is judged two ways, each in modules of its own width (seven):
// - by its two edge-to-similar-edge distances (the first element with the
//   second, the second with the third): ink spread moves both edges of such a
//   pair alike. A pattern matches when both round to its own, lying less than
//   MaxPairDeviation from them. The patterns' distances are whole modules, so
//   at most one pattern matches, but for the twins that share their distances
//   (1 and 7, 2 and 8 of each set), whose bars differ by two modules;
// - by its four widths, the ink spread taken off: blur widens narrow elements
//   between wide ones, which upsets a pair but not the nearest pattern. The
//   nearest pattern matches when no width lies farther than
//   MaxElementDeviation from it, the sum of the deviations is at most
//   MaxWidthDistance, and every other pattern lies MinWidthMargin farther.
//   Patterns differ by at least 2 in that sum.
// Either way may name the digit; when both do, they must agree.
constexpr float MaxPairDeviation = 0.5f;
constexpr float MaxElementDeviation = 0.7f;
constexpr float MaxWidthDistance = 2.0f;
constexpr float MinWidthMargin = 0.5f;
// Whichever way named a digit that has a twin, its bars (the spread measured
// on the guards taken off) must lie this much nearer its own bars than its
// twin's, in modules. Blur widens a narrow bar between wide spaces more than
// the guards show, so that a twin can pass for the other on every row, with
// a check digit that still holds when two such confusions cancel: a series of
// confusable codes printed with ink spread up to 1.1 modules, blurred up to
// 0.75 module, in perspective and through JPEG gave wrong texts at 0.2 and
// none from 0.3 on.
constexpr float TwinMargin = 0.4f;

struct TDigitPattern {
    std::array<float, 4> Widths; // in modules, in the order the runs come
    std::int32_t Digit;
    std::int32_t Parity;
};

constexpr std::array<float, 4> WidthsOf(std::int32_t Value)
{
    return {static_cast<float>(Value / 1000), static_cast<float>(Value / 100 % 10),
            static_cast<float>(Value / 10 % 10), static_cast<float>(Value % 10)};
}

// The left half's digits come from the odd and the even set; the parities name
// the first digit. The right half's come from the right set alone.
constexpr auto LeftPatterns = [] {
    std::array<TDigitPattern, 20> Patterns{};
    for (std::int32_t Digit = 0; Digit < 10; ++Digit) {
        Patterns[Digit] = {WidthsOf(JanOddSet[Digit]), Digit, OddParity};
        Patterns[10 + Digit] = {WidthsOf(JanEvenSet[Digit]), Digit, EvenParity};
    }
    return Patterns;
}();
constexpr auto RightPatterns = [] {
    std::array<TDigitPattern, 10> Patterns{};
    for (std::int32_t Digit = 0; Digit < 10; ++Digit)
        Patterns[Digit] = {WidthsOf(JanRightSet[Digit]), Digit, OddParity};
    return Patterns;
}();

struct TDigitMatch {
    const TDigitPattern* Pattern = nullptr; // null when none matches
    float Distance = std::numeric_limits<float>::infinity();
};

// The pattern whose edge-to-similar-edge distances match Widths' (as
// measured), or null; Bars is the width of the digit's bars with the ink
// spread taken off, in modules, to tell twins apart.
template <std::size_t N>
const TDigitPattern* MatchPairs(const std::array<float, 4>& Widths, float Bars,
                                const std::array<TDigitPattern, N>& Set, bool BarsAreEven)
{
    const float Scale = DigitModules / (Widths[0] + Widths[1] + Widths[2] + Widths[3]);
    const float First = (Widths[0] + Widths[1]) * Scale, Second = (Widths[1] + Widths[2]) * Scale;
    const auto BarsOf = [&](const TDigitPattern& Pattern) {
        return BarsAreEven ? Pattern.Widths[0] + Pattern.Widths[2]
                           : Pattern.Widths[1] + Pattern.Widths[3];
    };
    const TDigitPattern* Match = nullptr;
    for (const auto& Pattern : Set) {
        if (std::fabs(First - Pattern.Widths[0] - Pattern.Widths[1]) >= MaxPairDeviation ||
            std::fabs(Second - Pattern.Widths[1] - Pattern.Widths[2]) >= MaxPairDeviation)
            continue;
        if (!Match || std::fabs(Bars - BarsOf(Pattern)) < std::fabs(Bars - BarsOf(*Match)))
            Match = &Pattern;
    }
    return Match;
}

// The pattern nearest Corrected (the widths with the ink spread taken off),
// null when it is not near enough or not clearly the nearest; and its distance.
template <std::size_t N>
TDigitMatch MatchWidths(const std::array<float, 4>& Corrected,
                        const std::array<TDigitPattern, N>& Set)
{
    const float Scale = DigitModules / (Corrected[0] + Corrected[1] + Corrected[2] + Corrected[3]);
    TDigitMatch Best;
    float RunnerUp = std::numeric_limits<float>::infinity();
    bool Fits = false;
    for (const auto& Pattern : Set) {
        float Distance = 0, Worst = 0;
        for (std::size_t I = 0; I < 4; ++I) {
            const float Deviation = std::fabs(Corrected[I] * Scale - Pattern.Widths[I]);
            Distance += Deviation;
            Worst = std::max(Worst, Deviation);
        }
        if (Distance < Best.Distance) {
            RunnerUp = Best.Distance;
            Best = {&Pattern, Distance};
            Fits = Worst <= MaxElementDeviation;
        } else {
            RunnerUp = std::min(RunnerUp, Distance);
        }
    }
    if (!Fits || Best.Distance > MaxWidthDistance || RunnerUp - Best.Distance < MinWidthMargin)
        Best.Pattern = nullptr;
    return Best;
}

// Whether Bars (the digit's bar widths with the ink spread taken off, in
// modules) tell Pattern from its twin, if it has one, by TwinMargin: twins
// differ only in their bars, by two modules, and blur and ink spread move
// exactly those.
template <std::size_t N>
bool ClearOfTwin(const TDigitPattern& Pattern, float Bars, const std::array<TDigitPattern, N>& Set,
                 bool BarsAreEven)
{
    const auto BarsOf = [&](const TDigitPattern& Of) {
        return BarsAreEven ? Of.Widths[0] + Of.Widths[2] : Of.Widths[1] + Of.Widths[3];
    };
    for (const auto& Other : Set)
        if (&Other != &Pattern &&
            Other.Widths[0] + Other.Widths[1] == Pattern.Widths[0] + Pattern.Widths[1] &&
            Other.Widths[1] + Other.Widths[2] == Pattern.Widths[1] + Pattern.Widths[2] &&
            std::fabs(Bars - BarsOf(Other)) - std::fabs(Bars - BarsOf(Pattern)) < TwinMargin)
            return false;
    return true;
}

template <std::size_t N>
TDigitMatch MatchDigit(const std::array<float, 4>& Widths, const std::array<float, 4>& Corrected,
                       const std::array<TDigitPattern, N>& Set, bool BarsAreEven)
{
    const float CorrectedSum = Corrected[0] + Corrected[1] + Corrected[2] + Corrected[3];
    if (!(Widths[0] + Widths[1] + Widths[2] + Widths[3] > 0) || !(CorrectedSum > 0))
        return {};
    const float Bars = (BarsAreEven ? Corrected[0] + Corrected[2] : Corrected[1] + Corrected[3]) *
                       DigitModules / CorrectedSum;
    const TDigitPattern* ByPairs = MatchPairs(Widths, Bars, Set, BarsAreEven);
    TDigitMatch ByWidths = MatchWidths(Corrected, Set);
    if (ByPairs && ByWidths.Pattern && ByPairs != ByWidths.Pattern)
        ByWidths.Pattern = nullptr;
    else if (ByPairs)
        ByWidths.Pattern = ByPairs;
    if (ByWidths.Pattern && !ClearOfTwin(*ByWidths.Pattern, Bars, Set, BarsAreEven))
        ByWidths.Pattern = nullptr;
    return ByWidths;
}

// One attempt to read a symbol whose left guard begins with bar run First.
class TJanAttempt {
  public:
    TJanAttempt(const TEdgeRow& Row, std::int32_t First) : FRow(Row), FFirst(First) {}

    // Whether the symbol reads; Trace records how far it got either way. An
    // attempt without a guard-sized start records nothing. One without a
    // quiet zone before it, where the line's start cuts that quiet zone, is
    // made only for a trace, and records only that the quiet zone was
    // missing, when it passes every other test.
    bool Read(TRowSymbol& Symbol, TAttemptTrace& Trace)
    {
        const float Left = FRow.RunStart(FFirst);
        const float Right = FRow.RunEnd(FFirst + SymbolRuns - 1);
        if (!(Right > Left))
            return false;
        // Most starts fail their quiet zone by far: told before the fit, by the
        // least and the most that any fit would ask for.
        const float Mean = (Right - Left) / SymbolModules;
        const bool MayBeQuiet = FRow.RunWidth(FFirst - 1) >= QuietZoneModules * MinEndModules * Mean;
        const bool MayBeCut = Trace.Kept() && Left < QuietZoneModules / MinEndModules * Mean;
        if (!MayBeQuiet && !MayBeCut)
            return false;
        FitModules(Left, Right);
        const float QuietZone = QuietZoneModules * ModuleAt(0);
        const bool QuietBefore = FRow.RunWidth(FFirst - 1) >= QuietZone;
        if (!QuietBefore && !(Trace.Kept() && Left < QuietZone))
            return false;
        MeasureSpread();
        if (!GuardFits(LeftGuardGroup))
            return false;
        Trace.Begin(Left, Right, (Right - Left) / SymbolModules, QuietBefore);

        std::string Text;
        std::array<std::int32_t, DigitsPerHalf> Parity{};
        if (!ReadHalf(FirstLeftDigitGroup, LeftPatterns, TRowStop::LeftDigit, Text, Parity.data(),
                      Trace))
            return false;
        const char Prefix = FindJanPrefix(Parity.data(), DigitsPerHalf - 1);
        if (Prefix == '\0')
            return Trace.Fail(TRowStop::FirstDigit);
        Trace.Advance();
        Text.insert(Text.begin(), Prefix);
        if (!GuardFits(CentreGuardGroup))
            return Trace.Fail(TRowStop::CentreGuard);
        Trace.Advance();
        Trace.Recognised();
        if (!ReadHalf(FirstRightDigitGroup, RightPatterns, TRowStop::RightDigit, Text, nullptr,
                      Trace))
            return false;
        if (!GuardFits(RightGuardGroup))
            return Trace.Fail(TRowStop::RightGuard);
        Trace.Advance();
        if (FRow.RunWidth(FFirst + SymbolRuns) < QuietZoneModules * ModuleAt(SymbolModules))
            return Trace.Fail(TRowStop::RightQuietZone);
        Trace.Advance();
        if (!JanCheckDigitIsValid(Text))
            return Trace.Fail(TRowStop::CheckDigit);
        Trace.Advance();
        if (!QuietBefore)
            return Trace.Fail(TRowStop::LeftQuietZone);
        Trace.Read();
        Symbol = {Text, Left, Right, false};
        return true;
    }

  private:
    static bool IsBar(std::int32_t Run) { return Run % 2 == 1; }

    // The module where group Group of the symbol begins (0 at its left edge),
    // and how many modules it spans.
    static float GroupStart(std::size_t Group)
    {
        if (Group == LeftGuardGroup)
            return 0;
        if (Group < CentreGuardGroup)
            return 3 + DigitModules * static_cast<float>(Group - FirstLeftDigitGroup);
        if (Group == CentreGuardGroup)
            return 45;
        if (Group < RightGuardGroup)
            return 50 + DigitModules * static_cast<float>(Group - FirstRightDigitGroup);
        return 92;
    }
    static float GroupModules(std::size_t Group)
    {
        return Group == CentreGuardGroup ? 5.0f
               : Group == LeftGuardGroup || Group == RightGuardGroup ? 3.0f
                                                                      : DigitModules;
    }

    // Where module U of the symbol lies along the row from its left edge,
    // x(U) = A U / (C U + 1): a perspective through the symbol's ends and the middle of
    // its centre guard, so that a label turned away from the camera, whose
    // modules narrow towards its far side, is judged module by module. Seen
    // square on, C is about 0. A fit that would shrink the modules at one end
    // to less than MinEndModules of the other's, or reverse them, is left for
    // even modules.
    void FitModules(float Left, float Right)
    {
        const TRunGroup& Centre = JanGroups[CentreGuardGroup];
        const float Middle = (FRow.RunStart(FFirst + Centre.First) +
                              FRow.RunEnd(FFirst + Centre.First + Centre.Count - 1)) /
                             2;
        const float U1 = 47.5f, U2 = SymbolModules;
        const float X1 = Middle - Left, X2 = Right - Left;
        const float Determinant = U1 * U2 * (X1 - X2);
        FA = (X1 * -U2 * X2 + U1 * X1 * X2) / Determinant;
        FC = (U1 * X2 - U2 * X1) / Determinant;
        const float Ends = ModuleAt(SymbolModules) / ModuleAt(0);
        if (!(FC * SymbolModules > -1) || !(Ends >= MinEndModules && Ends <= 1 / MinEndModules) ||
            !(ModuleAt(0) > 0)) {
            FA = X2 / SymbolModules;
            FC = 0;
        }
    }
    float ModuleAt(float U) const
    {
        const float Denominator = FC * U + 1;
        return FA / (Denominator * Denominator);
    }
    float XAt(float U) const { return FA * U / (FC * U + 1); }

    // The run's width in pixels with the ink spread taken off, where the
    // module is Module pixels wide.
    float Corrected(std::int32_t Offset, float Module) const
    {
        const std::int32_t Run = FFirst + Offset;
        const float Spread = FSpread * Module;
        return FRow.RunWidth(Run) + (IsBar(Run) ? -2 * Spread : 2 * Spread);
    }

    // The ink spread, in modules, measured on the guards.
    void MeasureSpread()
    {
        float Bars = 0, Spaces = 0;
        std::int32_t BarCount = 0, SpaceCount = 0;
        for (const auto Group : {LeftGuardGroup, CentreGuardGroup, RightGuardGroup}) {
            const float Module =
                ModuleAt(GroupStart(Group) + GroupModules(Group) / 2);
            for (std::int32_t Offset = JanGroups[Group].First;
                 Offset < JanGroups[Group].First + JanGroups[Group].Count; ++Offset) {
                (IsBar(FFirst + Offset) ? Bars : Spaces) += FRow.RunWidth(FFirst + Offset) / Module;
                ++(IsBar(FFirst + Offset) ? BarCount : SpaceCount);
            }
        }
        const float Spread = (Bars / BarCount - Spaces / SpaceCount) / 4;
        FSpread = std::clamp(Spread, -MaxSpreadModules, MaxSpreadModules);
    }

    bool GuardFits(std::size_t Group) const
    {
        const TRunGroup& Guard = JanGroups[Group];
        const float Module = ModuleAt(GroupStart(Group) + GroupModules(Group) / 2);
        for (std::int32_t I = 0; I < Guard.Count; ++I) {
            const float Modules = Corrected(Guard.First + I, Module) / Module;
            if (!(Modules >= GuardElementLow && Modules <= GuardElementHigh))
                return false;
        }
        return true;
    }

    // The six digits of a half from group FirstGroup on, appended to Text, and
    // their parities to Parity when given; false, stopping at Stop with the
    // digit's place, when one fails.
    template <std::size_t N>
    bool ReadHalf(std::size_t FirstGroup, const std::array<TDigitPattern, N>& Set, TRowStop Stop,
                  std::string& Text, std::int32_t* Parity, TAttemptTrace& Trace) const
    {
        for (std::size_t Position = 0; Position < DigitsPerHalf; ++Position) {
            const auto Match = ReadDigit(FirstGroup + Position, Set);
            Trace.Character(Match.Pattern ? DigitChar(Match.Pattern->Digit) : '?', Match.Distance);
            if (!Match.Pattern)
                return Trace.Fail(Stop, static_cast<std::int32_t>(Position + 1));
            Trace.Advance();
            Text += DigitChar(Match.Pattern->Digit);
            if (Parity)
                Parity[Position] = Match.Pattern->Parity;
        }
        return true;
    }

    template <std::size_t N>
    TDigitMatch ReadDigit(std::size_t Group, const std::array<TDigitPattern, N>& Set) const
    {
        const std::int32_t Offset = JanGroups[Group].First;
        const float Start = GroupStart(Group);
        const float Module = ModuleAt(Start + DigitModules / 2);
        std::array<float, 4> Widths{}, Corrected{};
        for (std::int32_t I = 0; I < 4; ++I) {
            Widths[I] = FRow.RunWidth(FFirst + Offset + I);
            Corrected[I] = std::max(this->Corrected(Offset + I, Module), 0.0f);
        }
        const float Expected = XAt(Start + DigitModules) - XAt(Start);
        const float Share = (Widths[0] + Widths[1] + Widths[2] + Widths[3]) / Expected;
        if (!(Share >= DigitWidthLow && Share <= DigitWidthHigh))
            return {};
        return MatchDigit(Widths, Corrected, Set, IsBar(FFirst + Offset));
    }

    const TEdgeRow& FRow;
    const std::int32_t FFirst;
    float FA = 0, FC = 0; // where the modules lie along the row: see FitModules
    float FSpread = 0;            // in modules
};

} // namespace

void FindJanSymbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace)
{
    // The run after the right guard must exist: it is the right quiet zone.
    for (std::int32_t First = 1; First + SymbolRuns < Row.RunCount(); First += 2) {
        TRowTrace Attempt = Trace ? Trace->Fresh() : TRowTrace();
        TAttemptTrace Recorder(Trace ? &Attempt : nullptr);
        TRowSymbol Symbol;
        const bool Read = TJanAttempt(Row, First).Read(Symbol, Recorder);
        if (Trace && Attempt.Progress > Trace->Progress)
            *Trace = std::move(Attempt);
        if (Read) {
            Found.push_back(std::move(Symbol));
            First += SymbolRuns - 1;
        }
    }
}
