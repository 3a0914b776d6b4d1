// JAN's family on an edge row: EAN-13, EAN-8 and UPC-E. A symbol is found by
// its left guard with a quiet zone before it, laid out as its kind's table
// says, and each digit is judged against its own width.

#include "decode/JanMeaning.h"
#include "decode/ReadBarcode.h"
#include "decode/Symbology.h"
#include "decode/TolerantRow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace Symbology;

constexpr float DigitModules = 7;
constexpr std::int32_t DigitRuns = 4;

// Least light on either side of an EAN-13 symbol, in modules. The standard
// asks for 11 and 7; printed labels are often trimmed closer, and the guards,
// the widths and the check digit still have to agree.
constexpr float QuietZoneModules = 3;
// The short kinds (EAN-8, UPC-E; the standard asks for 7 on either side) ask
// for more: an EAN-13 holds their guards and digits among its own, and the
// widest space inside it is 4 modules.
constexpr float ShortQuietZoneModules = 5;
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
// The perspective fit makes a symbol's first module k times its mean module
// and its last 1 / k times, 1 / k squared of the first: kept within
// MinEndModules of each other, k lies between the square root of
// MinEndModules and its inverse. The fit is held to those bounds, and a
// start is told from its quiet zone before any fit by them.
constexpr float MinStartModule = 0.5f;
static_assert(MinStartModule * MinStartModule == MinEndModules);
// Checks that turn an attempt away before its costlier tests are this much
// looser than the bounds they derive from, so that rounding never turns away
// an attempt that those tests would pass.
constexpr float PreCheckRounding = 1.001f;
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

// Four lanes of floats, and the masks their comparisons give: patterns are
// judged four at a time.
using TLanes = float __attribute__((vector_size(16)));
using TLaneMask = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t LaneCount = 4;

// The LaneCount floats from From on.
TLanes LoadLanes(const float* From)
{
    TLanes Lanes;
    std::memcpy(&Lanes, From, sizeof Lanes);
    return Lanes;
}

// A set of patterns, and the same held element by element in blocks of
// LaneCount, so that a digit's widths are measured against every pattern in
// one pass; the lanes past the last pattern hold a pattern no digit comes
// near.
template <std::size_t N> struct TDigitSet {
    static constexpr std::size_t Blocks = (N + LaneCount - 1) / LaneCount;
    static constexpr std::size_t Lanes = Blocks * LaneCount;
    std::array<TDigitPattern, N> Patterns{};
    std::array<std::array<float, Lanes>, 4> Elements{}; // [element][pattern], in modules
    // The width of a pattern's bars: [0] where a digit begins with a space,
    // [1] where it begins with a bar.
    std::array<std::array<float, N>, 2> Bars{};
    // The pattern with the same edge-to-similar-edge distances, its twin, or -1.
    std::array<std::int8_t, N> Twins{};
};

// An element's width in the lanes past a set's last pattern: far beyond any
// that a digit's widths, scaled to its seven modules, can come near.
constexpr float NoPatternModules = 1e4f;

template <std::size_t N>
constexpr TDigitSet<N> DigitSet(const std::array<TDigitPattern, N>& Patterns)
{
    TDigitSet<N> Set;
    Set.Patterns = Patterns;
    for (auto& Element : Set.Elements)
        Element.fill(NoPatternModules);
    for (std::size_t P = 0; P < N; ++P) {
        const auto& Widths = Patterns[P].Widths;
        for (std::size_t I = 0; I < 4; ++I)
            Set.Elements[I][P] = Widths[I];
        Set.Bars[0][P] = Widths[1] + Widths[3];
        Set.Bars[1][P] = Widths[0] + Widths[2];
        Set.Twins[P] = -1;
        for (std::size_t Q = 0; Q < N; ++Q) {
            const auto& Other = Patterns[Q].Widths;
            if (Q != P && Other[0] + Other[1] == Widths[0] + Widths[1] &&
                Other[1] + Other[2] == Widths[1] + Widths[2]) {
                if (Set.Twins[P] >= 0)
                    throw "a pattern has one twin at most";
                Set.Twins[P] = static_cast<std::int8_t>(Q);
            }
        }
    }
    return Set;
}

// The left half's digits come from the odd and the even set; the parities name
// the first digit. The right half's come from the right set alone.
constexpr auto LeftSet = DigitSet([] {
    std::array<TDigitPattern, 20> Patterns{};
    for (std::int32_t Digit = 0; Digit < 10; ++Digit) {
        Patterns[Digit] = {WidthsOf(JanOddSet[Digit]), Digit, OddParity};
        Patterns[10 + Digit] = {WidthsOf(JanEvenSet[Digit]), Digit, EvenParity};
    }
    return Patterns;
}());
constexpr auto RightSet = DigitSet([] {
    std::array<TDigitPattern, 10> Patterns{};
    for (std::int32_t Digit = 0; Digit < 10; ++Digit)
        Patterns[Digit] = {WidthsOf(JanRightSet[Digit]), Digit, OddParity};
    return Patterns;
}());

struct TDigitMatch {
    const TDigitPattern* Pattern = nullptr; // null when none matches
    float Distance = std::numeric_limits<float>::infinity();
};

// How a digit's widths lie from each pattern of a set.
template <std::size_t N> struct TDeviations {
    // By the two edge-to-similar-edge distances: bit P set where both lie less
    // than MaxPairDeviation from pattern P's.
    std::uint32_t PairsFit = 0;
    // By the four widths with the ink spread taken off: the sum of their
    // deviations, and the largest.
    std::array<float, TDigitSet<N>::Lanes> Distance, Worst;
};

template <std::size_t N>
TDeviations<N> Deviations(const std::array<float, 4>& Widths, const std::array<float, 4>& Corrected,
                          const TDigitSet<N>& Set)
{
    static_assert(TDigitSet<N>::Lanes <= 32, "a pattern to a bit of the pairs' mask");
    const float Scale = DigitModules / (Widths[0] + Widths[1] + Widths[2] + Widths[3]);
    const float First = (Widths[0] + Widths[1]) * Scale, Second = (Widths[1] + Widths[2]) * Scale;
    const float CorrectedScale =
        DigitModules / (Corrected[0] + Corrected[1] + Corrected[2] + Corrected[3]);
    std::array<float, 4> Scaled{};
    for (std::size_t I = 0; I < 4; ++I)
        Scaled[I] = Corrected[I] * CorrectedScale;
    // The sign bit cleared; each lane's pairs' fit as its own bit of the mask.
    const auto Abs = [](TLanes Of) {
        return std::bit_cast<TLanes>(std::bit_cast<TLaneMask>(Of) & 0x7fffffff);
    };
    const TLaneMask LaneBits = {1, 2, 4, 8};
    TLaneMask Fitting = {};
    TDeviations<N> Of;
    for (std::size_t Block = 0; Block < TDigitSet<N>::Blocks; ++Block) {
        const std::size_t At = Block * LaneCount;
        const TLanes E0 = LoadLanes(&Set.Elements[0][At]), E1 = LoadLanes(&Set.Elements[1][At]);
        const TLanes E2 = LoadLanes(&Set.Elements[2][At]);
        const TLaneMask Fits = ~(Abs(First - E0 - E1) >= MaxPairDeviation) &
                               ~(Abs(Second - E1 - E2) >= MaxPairDeviation);
        Fitting |= Fits & (LaneBits << static_cast<std::int32_t>(At));
        TLanes Distance = {}, Worst = {};
        for (std::size_t I = 0; I < 4; ++I) {
            const TLanes Deviation = Abs(Scaled[I] - LoadLanes(&Set.Elements[I][At]));
            Distance += Deviation;
            Worst = Worst < Deviation ? Deviation : Worst;
        }
        std::memcpy(&Of.Distance[At], &Distance, sizeof Distance);
        std::memcpy(&Of.Worst[At], &Worst, sizeof Worst);
    }
    Of.PairsFit = static_cast<std::uint32_t>(Fitting[0] | Fitting[1] | Fitting[2] | Fitting[3]);
    return Of;
}

// The pattern that both ways of judging a digit name, or the one that either
// names; null when they differ, when neither names one, or when the digit's
// bars (the ink spread taken off) do not tell the pattern from its twin. Its
// distance is the nearest pattern's by widths.
template <std::size_t N>
TDigitMatch MatchDigit(const std::array<float, 4>& Widths, const std::array<float, 4>& Corrected,
                       const TDigitSet<N>& Set, bool BarsAreEven)
{
    const float CorrectedSum = Corrected[0] + Corrected[1] + Corrected[2] + Corrected[3];
    if (!(Widths[0] + Widths[1] + Widths[2] + Widths[3] > 0) || !(CorrectedSum > 0))
        return {};
    const float Bars = (BarsAreEven ? Corrected[0] + Corrected[2] : Corrected[1] + Corrected[3]) *
                       DigitModules / CorrectedSum;
    const auto& PatternBars = Set.Bars[BarsAreEven ? 1 : 0];
    const auto BarsMiss = [&](std::size_t P) { return std::fabs(Bars - PatternBars[P]); };
    const TDeviations<N> Of = Deviations(Widths, Corrected, Set);

    // By pairs: of the patterns whose distances fit, the one whose bars lie
    // nearest (the first of equals); only twins fit together.
    std::int32_t ByPairs = -1;
    for (std::uint32_t Fit = Of.PairsFit; Fit != 0; Fit &= Fit - 1) {
        const auto P = static_cast<std::size_t>(std::countr_zero(Fit));
        if (ByPairs < 0 || BarsMiss(P) < BarsMiss(static_cast<std::size_t>(ByPairs)))
            ByPairs = static_cast<std::int32_t>(P);
    }

    // By widths: the nearest pattern (the first of equals) when no element
    // lies too far from it, it lies near enough and every other lies
    // MinWidthMargin farther: the least distance, the first pattern at it, and
    // the least of the others' (the lanes past the last pattern lie too far
    // to be the least).
    const auto Least = [](const auto& Distances) {
        TLanes Lanes = LoadLanes(Distances.data());
        for (std::size_t At = LaneCount; At < Distances.size(); At += LaneCount) {
            const TLanes Next = LoadLanes(&Distances[At]);
            Lanes = Next < Lanes ? Next : Lanes;
        }
        return std::min(std::min(Lanes[0], Lanes[1]), std::min(Lanes[2], Lanes[3]));
    };
    auto Distances = Of.Distance;
    const float Nearest = Least(Distances);
    const auto NearestAt = static_cast<std::size_t>(
        std::find(Distances.begin(), Distances.end(), Nearest) - Distances.begin());
    Distances[NearestAt] = std::numeric_limits<float>::infinity();
    const float RunnerUp = Least(Distances);
    TDigitMatch Match;
    Match.Distance = Nearest;
    if (Of.Worst[NearestAt] <= MaxElementDeviation && !(Nearest > MaxWidthDistance) &&
        !(RunnerUp - Nearest < MinWidthMargin))
        Match.Pattern = &Set.Patterns[NearestAt];

    if (ByPairs >= 0) {
        const TDigitPattern* Paired = &Set.Patterns[static_cast<std::size_t>(ByPairs)];
        Match.Pattern = !Match.Pattern || Match.Pattern == Paired ? Paired : nullptr;
    }
    if (Match.Pattern) {
        const auto P = static_cast<std::size_t>(Match.Pattern - Set.Patterns.data());
        const std::int8_t Twin = Set.Twins[P];
        if (Twin >= 0 && BarsMiss(static_cast<std::size_t>(Twin)) - BarsMiss(P) < TwinMargin)
            Match.Pattern = nullptr;
    }
    return Match;
}

// ---------------------------------------------------------------- layouts

enum class TGroupRole : std::uint8_t { Guard, LeftDigit, RightDigit };

// A group of runs: a guard, whose elements are all one module, or a digit.
struct TGroupPlace {
    TGroupRole Role;
    std::int32_t FirstRun; // from the symbol's first bar
    std::int32_t Runs;
    float Start;   // the module where it begins, from the symbol's left edge
    float Modules; // how many it spans
};

constexpr std::size_t MaxGroups = 15;

// A kind's symbol, left to right: its groups, the group whose middle anchors
// the perspective fit with the symbol's ends, and the light it asks for on
// either side.
struct TLayout {
    TSymbolKind Kind;
    std::array<TGroupPlace, MaxGroups> Groups;
    std::size_t GroupCount;
    std::size_t Anchor;
    float QuietZone;
    std::int32_t Runs;
    float Modules;
    std::int32_t LeftDigits, RightDigits;

    const TGroupPlace& Last() const { return Groups[GroupCount - 1]; }
};

// A stretch of a layout: a guard of Count one-module elements, or Count digits.
struct TStretch {
    TGroupRole Role;
    std::int32_t Count;
};

constexpr TLayout Lay(TSymbolKind Kind, std::initializer_list<TStretch> Stretches,
                      std::size_t Anchor, float QuietZone)
{
    TLayout Layout{Kind, {}, 0, Anchor, QuietZone, 0, 0, 0, 0};
    for (const TStretch& Stretch : Stretches) {
        const bool Guard = Stretch.Role == TGroupRole::Guard;
        for (std::int32_t I = 0; I < (Guard ? 1 : Stretch.Count); ++I) {
            const std::int32_t Runs = Guard ? Stretch.Count : DigitRuns;
            const float Modules = Guard ? static_cast<float>(Stretch.Count) : DigitModules;
            Layout.Groups[Layout.GroupCount++] = {Stretch.Role, Layout.Runs, Runs, Layout.Modules,
                                                  Modules};
            Layout.Runs += Runs;
            Layout.Modules += Modules;
        }
        if (Stretch.Role == TGroupRole::LeftDigit)
            Layout.LeftDigits += Stretch.Count;
        else if (Stretch.Role == TGroupRole::RightDigit)
            Layout.RightDigits += Stretch.Count;
    }
    return Layout;
}

constexpr TStretch Guard(std::int32_t Elements)
{
    return {TGroupRole::Guard, Elements};
}
constexpr TStretch Left(std::int32_t Digits)
{
    return {TGroupRole::LeftDigit, Digits};
}
constexpr TStretch Right(std::int32_t Digits)
{
    return {TGroupRole::RightDigit, Digits};
}

// EAN-13: guard, six digits of the odd and even sets (their parities name the
// first digit), centre guard, six of the right set, guard. EAN-8: the same
// with four digits a half, the left ones odd. UPC-E: guard, six digits of the
// odd and even sets (their parities name the number system and the check
// digit), and an end guard of six elements.
constexpr std::array<TLayout, 3> Layouts = {
    Lay(TSymbolKind::Ean13, {Guard(3), Left(6), Guard(5), Right(6), Guard(3)}, 7, QuietZoneModules),
    Lay(TSymbolKind::Ean8, {Guard(3), Left(4), Guard(5), Right(4), Guard(3)}, 5,
        ShortQuietZoneModules),
    Lay(TSymbolKind::UpcE, {Guard(3), Left(6), Guard(6)}, 7, ShortQuietZoneModules),
};
static_assert(Layouts[0].Runs == JanRunCount && Layouts[0].Modules == 95);
static_assert(std::ranges::is_sorted(Layouts, std::ranges::greater{}, &TLayout::Runs),
              "the longest kind first");
static_assert(Layouts[1].Runs == 43 && Layouts[1].Modules == 67);
static_assert(Layouts[2].Runs == 33 && Layouts[2].Modules == 51);
static_assert(Layouts[0].Groups[7].Start == 45 && Layouts[0].Groups[14].Start == 92);

// The parities (0 odd, 1 even) of a UPC-E symbol's six digits in number
// system 0, by its check digit; number system 1 has each parity reversed.
inline constexpr std::array<std::array<std::int32_t, 6>, 10> UpcEParity = {{
    {1, 1, 1, 0, 0, 0},
    {1, 1, 0, 1, 0, 0},
    {1, 1, 0, 0, 1, 0},
    {1, 1, 0, 0, 0, 1},
    {1, 0, 1, 1, 0, 0},
    {1, 0, 0, 1, 1, 0},
    {1, 0, 0, 0, 1, 1},
    {1, 0, 1, 0, 1, 0},
    {1, 0, 1, 0, 0, 1},
    {1, 0, 0, 1, 0, 1},
}};

// The number system and check digit that a UPC-E symbol's parities name, as
// two characters, or empty.
std::string UpcEFrame(const std::array<std::int32_t, DigitsPerHalf>& Parity)
{
    for (int System = 0; System < 2; ++System)
        for (int Check = 0; Check < 10; ++Check) {
            bool Match = true;
            for (std::size_t I = 0; I < DigitsPerHalf; ++I)
                Match = Match && (UpcEParity[Check][I] ^ System) == Parity[I];
            if (Match)
                return {DigitChar(System), DigitChar(Check)};
        }
    return {};
}

// Whether the text's last digit is the GS1 check digit of those before it:
// from the right, the digits before it weigh 3, 1, 3 ...
bool CheckDigitHolds(std::string_view Digits)
{
    // EAN-13's rule, on the text padded to 13 digits with leading zeros.
    return Digits.size() <= 13 &&
           JanCheckDigitIsValid(std::string(13 - Digits.size(), '0') + std::string(Digits));
}

// ---------------------------------------------------------------- add-ons

// A 2- or 5-digit add-on follows a symbol after a gap: a guard (bar, space,
// bar of 1, 1 and 2 modules), then digits of the odd and even sets with a
// separator (space, bar of one module each) between two, and a quiet zone.
struct TAddOnLayout {
    std::int32_t Digits;
    std::int32_t Runs;
    float Modules;
};
constexpr std::int32_t AddOnGuardRuns = 3, SeparatorRuns = 2;
constexpr float AddOnGuardModules = 4, SeparatorModules = 2;
constexpr TAddOnLayout AddOnLayout(std::int32_t Digits)
{
    return {Digits, AddOnGuardRuns + Digits * DigitRuns + (Digits - 1) * SeparatorRuns,
            AddOnGuardModules + static_cast<float>(Digits) * DigitModules +
                static_cast<float>(Digits - 1) * SeparatorModules};
}
// The longer first: the first two digits of five would pass for an add-on of
// two but for the quiet zone.
constexpr std::array<TAddOnLayout, 2> AddOnLayouts = {AddOnLayout(5), AddOnLayout(2)};
static_assert(AddOnLayouts[0].Runs == 31 && AddOnLayouts[0].Modules == 47);
static_assert(AddOnLayouts[1].Runs == 13 && AddOnLayouts[1].Modules == 20);

// The gap between a symbol and its add-on, in the symbol's modules: 7 to 12
// printed (zint leaves 7), a little more or less as ink spreads and a
// picture blurs.
constexpr float AddOnGapLow = 5, AddOnGapHigh = 14;
// The add-on's own module against the symbol's at its right end.
constexpr float AddOnModuleLow = 0.8f, AddOnModuleHigh = 1.25f;
// Light after the add-on, in modules; printed, 5.
constexpr float AddOnQuietZone = 4;

// The parities (0 odd, 1 even) of a 5-digit add-on's digits, by its check
// value: 3 times the sum of the odd-placed digits and 9 times the even-placed,
// modulo 10. A 2-digit add-on's parities spell its value modulo 4 in binary.
inline constexpr std::array<std::array<std::int32_t, 5>, 10> AddOn5Parity = {{
    {1, 1, 0, 0, 0},
    {1, 0, 1, 0, 0},
    {1, 0, 0, 1, 0},
    {1, 0, 0, 0, 1},
    {0, 1, 1, 0, 0},
    {0, 0, 1, 1, 0},
    {0, 0, 0, 1, 1},
    {0, 1, 0, 1, 0},
    {0, 1, 0, 0, 1},
    {0, 0, 1, 0, 1},
}};

// The runs of an add-on of Digits, from its guard's first bar to its last bar.
std::int32_t AddOnRuns(const std::string& Digits)
{
    return AddOnLayout(static_cast<std::int32_t>(Digits.size())).Runs;
}

bool AddOnParitiesHold(const std::string& Digits, const std::array<std::int32_t, 5>& Parity)
{
    const auto Value = [&](std::size_t I) { return Digits[I] - '0'; };
    if (Digits.size() == 2) {
        const int Modulo = (Value(0) * 10 + Value(1)) % 4;
        return Parity[0] == Modulo / 2 && Parity[1] == Modulo % 2;
    }
    const int Check = (3 * (Value(0) + Value(2) + Value(4)) + 9 * (Value(1) + Value(3))) % 10;
    return std::equal(Parity.begin(), Parity.end(), AddOn5Parity[Check].begin());
}

// The add-on whose gap is run Gap of Row, after a symbol whose modules end
// Module pixels wide with ink spread Spread (in modules); empty when none
// reads: its gap, guard, separators, digits, parities and quiet zone must all
// pass.
std::string ReadAddOn(const TEdgeRow& Row, std::int32_t Gap, float Module, float Spread)
{
    const float GapModules = Row.RunWidth(Gap) / Module;
    if (!(GapModules >= AddOnGapLow && GapModules <= AddOnGapHigh))
        return {};
    const std::int32_t First = Gap + 1; // the guard's first bar
    for (const TAddOnLayout& Layout : AddOnLayouts) {
        const std::int32_t Last = First + Layout.Runs - 1;
        if (Last + 1 >= Row.RunCount())
            continue;
        const float Own = (Row.RunEnd(Last) - Row.RunStart(First)) / Layout.Modules;
        // Its quiet zone is seen, not paper beyond the picture's edge: a
        // 5-digit add-on cut there after two digits is a 2-digit one.
        const float QuietEnd = Row.RunStart(Last + 1) + AddOnQuietZone * Own;
        if (!(Own >= AddOnModuleLow * Module && Own <= AddOnModuleHigh * Module) ||
            Row.RunWidth(Last + 1) < AddOnQuietZone * Own || QuietEnd > Row.Length - Row.PaperAfter)
            continue;
        // Each element of a guard or separator against the modules it should span.
        const auto Fits = [&](std::int32_t Run, float Modules) {
            const float Corrected =
                (Row.RunWidth(Run) + (Run % 2 == 1 ? -2 : 2) * Spread * Own) / Own / Modules;
            return Corrected >= GuardElementLow && Corrected <= GuardElementHigh;
        };
        if (!Fits(First, 1) || !Fits(First + 1, 1) || !Fits(First + 2, 2))
            continue;
        std::string Digits;
        std::array<std::int32_t, 5> Parity{};
        std::int32_t Run = First + AddOnGuardRuns;
        for (std::int32_t Digit = 0; Digit < Layout.Digits; ++Digit) {
            if (Digit > 0) {
                if (!Fits(Run, 1) || !Fits(Run + 1, 1))
                    break;
                Run += SeparatorRuns;
            }
            std::array<float, 4> Widths{}, Corrected{};
            for (std::int32_t I = 0; I < DigitRuns; ++I) {
                Widths[I] = Row.RunWidth(Run + I);
                Corrected[I] =
                    std::max(Widths[I] + ((Run + I) % 2 == 1 ? -2 : 2) * Spread * Own, 0.0f);
            }
            const float Share =
                (Widths[0] + Widths[1] + Widths[2] + Widths[3]) / (DigitModules * Own);
            const TDigitMatch Match = Share >= DigitWidthLow && Share <= DigitWidthHigh
                                          ? MatchDigit(Widths, Corrected, LeftSet, false)
                                          : TDigitMatch{};
            if (!Match.Pattern)
                break;
            Digits += DigitChar(Match.Pattern->Digit);
            Parity[static_cast<std::size_t>(Digit)] = Match.Pattern->Parity;
            Run += DigitRuns;
        }
        if (static_cast<std::int32_t>(Digits.size()) == Layout.Digits &&
            AddOnParitiesHold(Digits, Parity))
            return Digits;
    }
    return {};
}

// ---------------------------------------------------------------- attempts

// One attempt to read a symbol of Layout's kind whose left guard begins with
// bar run First, a start that MayStart lets through.
class TJanAttempt {
  public:
    TJanAttempt(const TEdgeRow& Row, std::int32_t First, const TLayout& Layout)
        : FRow(Row), FFirst(First), FLayout(Layout)
    {
    }

    // Whether the symbol reads; Trace records how far it got either way. An
    // attempt without a guard-sized start records nothing. One without a
    // quiet zone before it, where the line's start cuts that quiet zone, is
    // made only for a trace, and records only that the quiet zone was
    // missing, when it passes every other test.
    bool Read(TRowSymbol& Symbol, TAttemptTrace& Trace)
    {
        const float Left = FRow.RunStart(FFirst);
        const float Right = FRow.RunEnd(FFirst + FLayout.Runs - 1);
        const float Quiet = FLayout.QuietZone;
        FitModules(Left, Right);
        const float QuietZone = Quiet * FirstModule();
        const bool QuietBefore = FRow.RunWidth(FFirst - 1) >= QuietZone;
        if (!QuietBefore && !(Trace.Kept() && Left < QuietZone))
            return false;
        if (!GuardMayFit(FLayout.Groups[0]))
            return false;
        MeasureSpread();
        if (!GuardFits(FLayout.Groups[0]))
            return false;
        Trace.Begin(Left, Right, (Right - Left) / FLayout.Modules, FLayout.Kind, QuietBefore);

        std::string Text;
        std::array<std::int32_t, DigitsPerHalf> Parity{};
        std::size_t Group = 1;
        if (!ReadDigits(Group, FLayout.LeftDigits, LeftSet, TRowStop::LeftDigit, Text,
                        Parity.data(), Trace))
            return false;
        if (!FrameText(Parity, Text))
            return Trace.Fail(TRowStop::FirstDigit);
        Trace.Advance();
        if (FLayout.RightDigits > 0) {
            if (!GuardFits(FLayout.Groups[Group++]))
                return Trace.Fail(TRowStop::CentreGuard);
            Trace.Advance();
            // Half an EAN-13 and its centre guard are too many edges to
            // fall into place by chance; a short kind's half is not.
            if (FLayout.Kind == TSymbolKind::Ean13)
                Trace.Recognised(Text);
            if (!ReadDigits(Group, FLayout.RightDigits, RightSet, TRowStop::RightDigit, Text,
                            nullptr, Trace))
                return false;
        }
        if (!GuardFits(FLayout.Groups[Group]))
            return Trace.Fail(TRowStop::RightGuard);
        Trace.Advance();
        if (FRow.RunWidth(FFirst + FLayout.Runs) < Quiet * ModuleAt(FLayout.Modules))
            return Trace.Fail(TRowStop::RightQuietZone);
        Trace.Advance();
        if (!CheckDigitHolds(FLayout.Kind == TSymbolKind::UpcE ? UpcAOfUpcE(Text) : Text))
            return Trace.Fail(TRowStop::CheckDigit);
        Trace.Advance();
        if (!QuietBefore)
            return Trace.Fail(TRowStop::LeftQuietZone);
        Trace.Read();
        Symbol = {};
        Symbol.Text = Text;
        Symbol.Left = Left;
        Symbol.Right = Right;
        Symbol.Kind = FLayout.Kind;
        Symbol.AddOn = ReadAddOn(FRow, FFirst + FLayout.Runs, ModuleAt(FLayout.Modules), FSpread);
        if (!Symbol.AddOn.empty())
            // The gap is run FFirst + FLayout.Runs; the add-on's last bar ends it.
            Symbol.Right = FRow.RunEnd(FFirst + FLayout.Runs + AddOnRuns(Symbol.AddOn));
        return true;
    }

    // Whether a symbol of Layout may begin with a left guard from Left, its
    // last bar ending at Right, after a quiet zone QuietWidth wide: most
    // starts fail their quiet zone by far, told before any fit by the least
    // and the most that any fit would ask for. With Traced, a start whose
    // quiet zone the line's start may cut is tried too, for the trace. No
    // branch, so that starts are judged several at once.
    static bool MayStart(float Left, float Right, float QuietWidth, const TLayout& Layout,
                         bool Traced)
    {
        const float Quiet = Layout.QuietZone;
        const float Mean = (Right - Left) / Layout.Modules;
        const bool MayBeQuiet = QuietWidth * PreCheckRounding >= Quiet * MinStartModule * Mean;
        const bool MayBeCut = Traced & (Left < Quiet / MinStartModule * Mean * PreCheckRounding);
        return (Right > Left) & (MayBeQuiet | MayBeCut);
    }

    // For Count starts from bar run From on, every second run, whether a
    // symbol of Layout may begin there (MayStart) and its right quiet zone's
    // run lie on the row, added to Marks as Mark.
    static void MarkStarts(const TEdgeRow& Row, std::int32_t From, std::int32_t Count,
                           const TLayout& Layout, bool Traced, std::uint8_t Mark,
                           std::uint8_t* Marks)
    {
        const auto At = [From](std::int32_t Index) { return From + 2 * Index; };
        // The right quiet zone's run, First + Layout.Runs, lies on the row
        // while an edge begins it.
        const std::int32_t Room =
            static_cast<std::int32_t>(Row.Edges.size()) - (Layout.Runs - 1) - From;
        const std::int32_t End = std::clamp((Room + 1) / 2, 0, Count);
        const std::int32_t Last = Layout.Runs - 1;
        // The row's first start, whose quiet zone begins the row, apart; the
        // others read their edges straight.
        const std::int32_t Plain = std::min(From < 3 ? 1 : 0, End);
        for (std::int32_t Index = 0; Index < Plain; ++Index)
            if (MayStart(Row.RunStart(At(Index)), Row.RunEnd(At(Index) + Last),
                         Row.RunWidth(At(Index) - 1), Layout, Traced))
                Marks[Index] |= Mark;
        const float* Edge = Row.Edges.data();
        for (std::int32_t Index = Plain; Index < End; ++Index) {
            const std::int32_t First = At(Index);
            const float Left = Edge[First - 1];
            const bool May =
                MayStart(Left, Edge[First + Last], Left - Edge[First - 2], Layout, Traced);
            Marks[Index] |= static_cast<std::uint8_t>(May * Mark);
        }
    }

  private:
    static bool IsBar(std::int32_t Run) { return Run % 2 == 1; }

    // The digits of the left half, read into Text, framed as the kind's text:
    // for EAN-13 the first digit that their parities name put before them;
    // for EAN-8 only odd parities; for UPC-E the number system and the check
    // digit that their parities name put either side.
    bool FrameText(const std::array<std::int32_t, DigitsPerHalf>& Parity, std::string& Text) const
    {
        switch (FLayout.Kind) {
        case TSymbolKind::Ean13: {
            const char Prefix = FindJanPrefix(Parity.data(), DigitsPerHalf - 1);
            if (Prefix == '\0')
                return false;
            Text.insert(Text.begin(), Prefix);
            return true;
        }
        case TSymbolKind::UpcE: {
            const std::string Frame = UpcEFrame(Parity);
            if (Frame.empty())
                return false;
            Text = Frame[0] + Text + Frame[1];
            return true;
        }
        default:
            return std::all_of(Parity.begin(), Parity.begin() + FLayout.LeftDigits,
                               [](std::int32_t Of) { return Of == OddParity; });
        }
    }

    // Where module U of the symbol lies along the row from its left edge,
    // x(U) = A U / (C U + 1): a perspective through the symbol's ends and the
    // middle of its anchor group, so that a label turned away from the
    // camera, whose modules narrow towards its far side, is judged module by
    // module. Seen square on, C is about 0. A fit that would shrink the
    // modules at one end to less than MinEndModules of the other's, or
    // reverse them, is left for even modules.
    void FitModules(float Left, float Right)
    {
        const TGroupPlace& Anchor = FLayout.Groups[FLayout.Anchor];
        const float Middle = (FRow.RunStart(FFirst + Anchor.FirstRun) +
                              FRow.RunEnd(FFirst + Anchor.FirstRun + Anchor.Runs - 1)) /
                             2;
        const float U1 = Anchor.Start + Anchor.Modules / 2, U2 = FLayout.Modules;
        const float X1 = Middle - Left, X2 = Right - Left;
        const float Determinant = U1 * U2 * (X1 - X2);
        FA = (X1 * -U2 * X2 + U1 * X1 * X2) / Determinant;
        FC = (U1 * X2 - U2 * X1) / Determinant;
        // The first module is A and the last A / (C U2 + 1) squared: their
        // ratio lies between MinEndModules and its inverse where C U2 + 1
        // lies between MinStartModule, its square root, and that one's
        // inverse, which keeps it positive too.
        const float EndsRoot = FC * U2 + 1;
        if (!(EndsRoot >= MinStartModule && EndsRoot <= 1 / MinStartModule) || !(FA > 0)) {
            FA = X2 / U2;
            FC = 0;
        }
    }
    // ModuleAt(0), once the modules are fitted.
    float FirstModule() const { return FA; }
    float ModuleAt(float U) const
    {
        const float Denominator = FC * U + 1;
        return FA / (Denominator * Denominator);
    }
    float XAt(float U) const { return FA * U / (FC * U + 1); }
    float ModuleIn(const TGroupPlace& Group) const
    {
        return ModuleAt(Group.Start + Group.Modules / 2);
    }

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
        for (std::size_t Index = 0; Index < FLayout.GroupCount; ++Index) {
            const TGroupPlace& Group = FLayout.Groups[Index];
            if (Group.Role != TGroupRole::Guard)
                continue;
            const float Module = ModuleIn(Group);
            for (std::int32_t Offset = Group.FirstRun; Offset < Group.FirstRun + Group.Runs;
                 ++Offset) {
                (IsBar(FFirst + Offset) ? Bars : Spaces) += FRow.RunWidth(FFirst + Offset) / Module;
                ++(IsBar(FFirst + Offset) ? BarCount : SpaceCount);
            }
        }
        const float Spread = (Bars / BarCount - Spaces / SpaceCount) / 4;
        FSpread = std::clamp(Spread, -MaxSpreadModules, MaxSpreadModules);
    }

    // Whether Guard may fit once the ink spread is measured over every guard
    // of the symbol: the spread takes from a bar what it gives to the space
    // beside it, so two neighbouring elements' widths sum to what GuardFits
    // allows two corrected elements.
    bool GuardMayFit(const TGroupPlace& Guard) const
    {
        constexpr float PairLow = 2 * GuardElementLow / PreCheckRounding;
        constexpr float PairHigh = 2 * GuardElementHigh * PreCheckRounding;
        const float Module = ModuleIn(Guard);
        for (std::int32_t I = 0; I + 1 < Guard.Runs; ++I) {
            const std::int32_t Run = FFirst + Guard.FirstRun + I;
            const float Pair = (FRow.RunWidth(Run) + FRow.RunWidth(Run + 1)) / Module;
            if (!(Pair >= PairLow && Pair <= PairHigh))
                return false;
        }
        return true;
    }

    bool GuardFits(const TGroupPlace& Guard) const
    {
        const float Module = ModuleIn(Guard);
        for (std::int32_t I = 0; I < Guard.Runs; ++I) {
            const float Modules = Corrected(Guard.FirstRun + I, Module) / Module;
            if (!(Modules >= GuardElementLow && Modules <= GuardElementHigh))
                return false;
        }
        return true;
    }

    // Count digits from group Group on, appended to Text, and their parities
    // to Parity when given; Group is left at the group after them. False,
    // stopping at Stop with the digit's place, when one fails.
    template <std::size_t N>
    bool ReadDigits(std::size_t& Group, std::int32_t Count, const TDigitSet<N>& Set, TRowStop Stop,
                    std::string& Text, std::int32_t* Parity, TAttemptTrace& Trace) const
    {
        for (std::int32_t Position = 0; Position < Count; ++Position) {
            const auto Match = ReadDigit(FLayout.Groups[Group++], Set);
            Trace.Character(Match.Pattern ? DigitChar(Match.Pattern->Digit) : '?', Match.Distance);
            if (!Match.Pattern)
                return Trace.Fail(Stop, Position + 1);
            Trace.Advance();
            Text += DigitChar(Match.Pattern->Digit);
            if (Parity)
                Parity[Position] = Match.Pattern->Parity;
        }
        return true;
    }

    template <std::size_t N>
    TDigitMatch ReadDigit(const TGroupPlace& Group, const TDigitSet<N>& Set) const
    {
        const float Module = ModuleIn(Group);
        std::array<float, 4> Widths{}, Corrected{};
        for (std::int32_t I = 0; I < 4; ++I) {
            Widths[I] = FRow.RunWidth(FFirst + Group.FirstRun + I);
            Corrected[I] = std::max(this->Corrected(Group.FirstRun + I, Module), 0.0f);
        }
        const float Expected = XAt(Group.Start + DigitModules) - XAt(Group.Start);
        const float Share = (Widths[0] + Widths[1] + Widths[2] + Widths[3]) / Expected;
        if (!(Share >= DigitWidthLow && Share <= DigitWidthHigh))
            return {};
        return MatchDigit(Widths, Corrected, Set, IsBar(FFirst + Group.FirstRun));
    }

    const TEdgeRow& FRow;
    const std::int32_t FFirst;
    const TLayout& FLayout;
    float FA = 0, FC = 0; // where the modules lie along the row: see FitModules
    float FSpread = 0;    // in modules
};

} // namespace

void FindJanSymbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace,
                    TSymbolKinds Kinds)
{
    // Each start is tried as the longest kind first; the run after the right
    // guard must exist: it is the right quiet zone.
    std::array<const TLayout*, Layouts.size()> Wanted{};
    std::size_t WantedCount = 0;
    for (const TLayout& Layout : Layouts)
        if (Kinds & KindBit(Layout.Kind))
            Wanted[WantedCount++] = &Layout;
    // The starts are judged a block at a time, for every kind, and then
    // attempted in order: a start's mark holds bit Kind where the kind may
    // begin there.
    constexpr std::int32_t BlockStarts = 64;
    static_assert(Layouts.size() <= 8, "a kind to a bit of a start's mark");
    std::array<std::uint8_t, BlockStarts> Marks;
    if (WantedCount == 0)
        return;
    // The starts that leave room for the shortest kind wanted, the last
    // listed: First + its runs is the right quiet zone's run.
    const std::int32_t Ends = Row.RunCount() - Wanted[WantedCount - 1]->Runs;
    std::int32_t First = 1;
    while (First < Ends) {
        const std::int32_t From = First;
        const std::int32_t Count = std::min(BlockStarts, (Ends - From + 1) / 2);
        std::fill_n(Marks.begin(), Count, std::uint8_t{0});
        for (std::size_t Kind = 0; Kind < WantedCount; ++Kind)
            TJanAttempt::MarkStarts(Row, From, Count, *Wanted[Kind], Trace != nullptr,
                                    static_cast<std::uint8_t>(1u << Kind), Marks.data());
        for (; First < From + 2 * Count; First += 2) {
            const std::uint8_t Mark = Marks[static_cast<std::uint32_t>(First - From) / 2];
            if (Mark == 0)
                continue;
            for (std::size_t Kind = 0; Kind < WantedCount; ++Kind) {
                if ((Mark & (1u << Kind)) == 0)
                    continue;
                const TLayout& Layout = *Wanted[Kind];
                TRowTrace Attempt = Trace ? Trace->Fresh() : TRowTrace();
                TAttemptTrace Recorder(Trace ? &Attempt : nullptr);
                TRowSymbol Symbol;
                const bool Read = TJanAttempt(Row, First, Layout).Read(Symbol, Recorder);
                if (Trace && Attempt.Progress > Trace->Progress)
                    *Trace = std::move(Attempt);
                if (Read) {
                    Found.push_back(std::move(Symbol));
                    First += Layout.Runs - 1;
                    break;
                }
            }
        }
    }
}
