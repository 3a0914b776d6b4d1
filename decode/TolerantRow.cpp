#include "decode/TolerantRow.h"

#include "decode/Edges.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The row's dark and light levels are the gray levels below which lie this
// share of its pixels, from either end: a few specks do not move them.
constexpr float LevelShare = 0.01f;
// A row whose dark and light levels lie closer than this holds no symbol.
constexpr std::int32_t MinContrast = 16;
// The ways edges are found, tried in turn until one gives a symbol:
// - slopes place edges well on sharp and mildly blurred rows; a low threshold
//   keeps thin elements that blur has left grey;
// - a local mean over a radius of two pixels is a band-pass filter: where the
//   row crosses it, its curvature changes sign, as at the edges of bars and
//   spaces blurred to a grey ripple;
// - the level halfway between the row's dark and light keeps narrow elements
//   narrow under blur: a blurred narrow element barely crosses it, where the
//   slopes of its edges lie far apart.
enum class TEdgeMethod { Slopes, LocalMean, MiddleLevel };
struct TEdgeSetting {
    TEdgeMethod Method;
    float ContrastShare;     // least step (slopes) or departure from the reference
    float MinLevels;         // and never less than this many gray levels
    std::int32_t Radius = 0; // of the local mean, in pixels
};
constexpr std::array<TEdgeSetting, 4> EdgeSettings = {{
    {TEdgeMethod::Slopes, 0.25f, 6},
    {TEdgeMethod::Slopes, 0.1f, 6},
    {TEdgeMethod::LocalMean, 0.02f, 2, 2},
    {TEdgeMethod::MiddleLevel, 0.05f, 2},
}};

// The edges among which a blurred symbol's quiet zones are sought.
constexpr TEdgeSetting QuietZoneEdges = {TEdgeMethod::Slopes, 0.1f, 6};

// The least strength of a slope that the thresholds of the settings finding
// edges by slopes count.
template <typename TThresholdOf> std::int32_t LeastSlope(TThresholdOf ThresholdOf)
{
    float Least = 256;
    for (const auto& Setting : EdgeSettings)
        if (Setting.Method == TEdgeMethod::Slopes)
            Least = std::min(Least, ThresholdOf(Setting));
    return static_cast<std::int32_t>(std::ceil(Least));
}

static_assert(std::ranges::all_of(EdgeSettings,
                                  [](const TEdgeSetting& Setting) {
                                      return Setting.Radius >= 0 &&
                                             Setting.Radius <= MaxLocalMeanRadius;
                                  }),
              "a local mean's window is at most as wide as its whole-number sums allow");

// Every edge found depends on the pixels within this distance of it at most
// (the local mean's window), so a row's paper beyond this margin adds no edge
// and moves none: it is held no wider.
constexpr std::int32_t PaperMargin =
    2 * std::ranges::max(EdgeSettings, {}, &TEdgeSetting::Radius).Radius + 1;

} // namespace

std::pair<std::int32_t, std::int32_t> DarkAndLightLevels(const std::uint8_t* Gray,
                                                         std::int32_t Length, const TPaper& Paper)
{
    const std::int64_t Before = std::max(Paper.Before, 0), After = std::max(Paper.After, 0);
    // Counted in four histograms in turn, summed after: a row's neighbouring
    // pixels often share a level, and one count waiting on the last is slow.
    alignas(16) std::array<std::array<std::int32_t, 256>, 4> Counts{};
    std::int32_t X = 0;
    for (; X + 4 <= Length; X += 4)
        for (std::size_t Part = 0; Part < 4; ++Part)
            ++Counts[Part][Gray[X + static_cast<std::int32_t>(Part)]];
    for (; X < Length; ++X)
        ++Counts[0][Gray[X]];
    // Only the levels from either end up to the dark and the light one are
    // summed.
    const auto CountAt = [&](std::int32_t Level) {
        const auto At = static_cast<std::size_t>(Level);
        return std::int64_t{Counts[0][At]} + Counts[1][At] + Counts[2][At] + Counts[3][At] +
               (Level == Paper.LevelBefore ? Before : 0) + (Level == Paper.LevelAfter ? After : 0);
    };
    // The pixels of the four levels from First (a multiple of four), or -1
    // where the paper holds any of those levels: those are summed one by one.
    const auto BlockAt = [&](std::int32_t First) -> std::int64_t {
        const auto Holds = [&](std::int32_t Level, std::int64_t Pixels) {
            return Pixels > 0 && Level >= First && Level < First + 4;
        };
        if (Holds(Paper.LevelBefore, Before) || Holds(Paper.LevelAfter, After))
            return -1;
#if defined(__SSE2__)
        const auto Load = [&](std::size_t Part) {
            return _mm_load_si128(
                reinterpret_cast<const __m128i*>(&Counts[Part][static_cast<std::size_t>(First)]));
        };
        __m128i Sum =
            _mm_add_epi32(_mm_add_epi32(Load(0), Load(1)), _mm_add_epi32(Load(2), Load(3)));
        Sum = _mm_add_epi32(Sum, _mm_shuffle_epi32(Sum, _MM_SHUFFLE(1, 0, 3, 2)));
        Sum = _mm_add_epi32(Sum, _mm_shuffle_epi32(Sum, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtsi128_si32(Sum);
#else
        std::int64_t Sum = 0;
        for (std::int32_t Level = First; Level < First + 4; ++Level)
            Sum += CountAt(Level);
        return Sum;
#endif
    };
    const std::int64_t Blank = Before + After;
    const auto Outliers =
        static_cast<std::int64_t>(LevelShare * static_cast<float>(Length + Blank));
    // From either end, four levels at a time while none of them can be the
    // one, short of the last level, which is never summed.
    std::int32_t Dark = 0, Light = 255;
    std::int64_t Seen = 0;
    for (std::int64_t Block = 0;
         Dark + 4 < 255 && (Block = BlockAt(Dark)) >= 0 && Seen + Block <= Outliers; Dark += 4)
        Seen += Block;
    while (Dark < 255 && (Seen += CountAt(Dark)) <= Outliers)
        ++Dark;
    Seen = 0;
    for (std::int64_t Block = 0;
         Light - 4 > 0 && (Block = BlockAt(Light - 3)) >= 0 && Seen + Block <= Outliers; Light -= 4)
        Seen += Block;
    while (Light > 0 && (Seen += CountAt(Light)) <= Outliers)
        --Light;
    return {Dark, Light};
}

namespace {

// Row's edges, found on a row with part of its paper held, placed on the whole
// row: Shift further along it, which is Length long, Paper.Before and
// Paper.After of it paper.
void PlaceOnPaper(TEdgeRow& Row, float Shift, float Length, TPaper Paper)
{
    for (float& Edge : Row.Edges)
        Edge += Shift;
    Row.Length = Length;
    Row.PaperBefore = static_cast<float>(std::max(Paper.Before, 0));
    Row.PaperAfter = static_cast<float>(std::max(Paper.After, 0));
}

void FindSymbols(const TEdgeRow& Row, TSymbolKinds Kinds, std::vector<TRowSymbol>& Found,
                 TRowTrace* Trace)
{
    if (Kinds & JanFamily)
        FindJanSymbols(Row, Found, Trace, Kinds & JanFamily);
    if (Kinds & KindBit(TSymbolKind::Code39))
        FindCode39Symbols(Row, Found, Trace);
}

bool Overlap(const TRowSymbol& A, const TRowSymbol& B)
{
    return A.Left < B.Right && B.Left < A.Right;
}

// Drops each symbol from First on that repeats one found before it: the same
// text at the same place. Keeps the order of the others.
void DropRepeats(std::vector<TRowSymbol>& Found, std::size_t First)
{
    std::size_t Kept = First; // Found[0 .. Kept - 1] stay
    const auto Repeats = [&](std::size_t Index) {
        for (std::size_t Known = 0; Known < Kept; ++Known)
            if (Found[Known].Text == Found[Index].Text && Overlap(Found[Known], Found[Index]))
                return true;
        return false;
    };
    for (std::size_t Index = First; Index < Found.size(); ++Index)
        if (!Repeats(Index)) {
            if (Kept != Index)
                Found[Kept] = std::move(Found[Index]);
            ++Kept;
        }
    Found.resize(Kept);
}

} // namespace

const std::vector<TRowSymbol>& TTolerantRowReader::Read(const std::uint8_t* Gray,
                                                        std::int32_t Length, TSymbology Symbology,
                                                        TRowTrace* Trace, TPaper Paper,
                                                        TRowReading How, TStretch Seen)
{
    return Read(Gray, Length, KindsOf(Symbology), Trace, Paper, How, Seen);
}

const std::vector<TRowSymbol>& TTolerantRowReader::Read(const std::uint8_t* Gray,
                                                        std::int32_t Length, TSymbolKinds Kinds,
                                                        TRowTrace* Trace, TPaper Paper,
                                                        TRowReading How, TStretch Seen)
{
    FFound.clear();
    if (Length <= 0)
        return FFound;
    const std::int64_t Before = std::max(Paper.Before, 0), After = std::max(Paper.After, 0);
    const auto [Dark, Light] = DarkAndLightLevels(Gray, Length, Paper);
    if (Light - Dark < MinContrast) {
        if (Trace && Trace->Progress < 0)
            Trace->Stop = TRowStop::NoContrast;
        return FFound;
    }
    const auto HeldBefore = static_cast<std::int32_t>(std::min<std::int64_t>(Before, PaperMargin));
    const auto HeldAfter = static_cast<std::int32_t>(std::min<std::int64_t>(After, PaperMargin));
    FWork.assign(static_cast<std::size_t>(HeldBefore), Paper.LevelBefore);
    FWork.insert(FWork.end(), Gray, Gray + Length);
    FWork.insert(FWork.end(), static_cast<std::size_t>(HeldAfter), Paper.LevelAfter);
    const auto Held = static_cast<std::int32_t>(FWork.size());
    const auto Shift = static_cast<float>(Before - HeldBefore);
    const auto Whole = static_cast<float>(Before + Length + After);

    const auto Contrast = static_cast<float>(Light - Dark);
    const auto ThresholdOf = [Contrast](const TEdgeSetting& Setting) {
        return std::max(Setting.MinLevels, Setting.ContrastShare * Contrast);
    };
    if (How == TRowReading::BlurredModel) {
        if (Kinds & KindBit(TSymbolKind::Ean13)) {
            // Blur leaves the quiet zones as the widest light runs, bounded
            // by slopes too gentle for the edges of bars but not for these.
            const float Threshold = ThresholdOf(QuietZoneEdges);
            FindSlopes(FWork.data(), Held, static_cast<std::int32_t>(std::ceil(Threshold)),
                       FSlopes, FStretches);
            EdgesOfSlopes(FSlopes, Held, Threshold, FEdges);
            // In the held row's positions.
            const float Into = static_cast<float>(Before) - Shift;
            FBlurred.Read(FWork.data(), Held, FEdges, FFound, Seen.From + Into, Seen.To + Into);
        }
        for (auto& Symbol : FFound) {
            Symbol.Left += Shift - static_cast<float>(Before);
            Symbol.Right += Shift - static_cast<float>(Before);
        }
        return FFound;
    }
    bool SlopesFound = false; // once for every threshold: those too weak for any are left out
    for (const auto& Setting : EdgeSettings) {
        const float Threshold = ThresholdOf(Setting);
        if (Setting.Method == TEdgeMethod::MiddleLevel) {
            FindEdgesAtLevel(FWork.data(), Held, static_cast<float>(Dark + Light) / 2, Threshold,
                             FEdges);
        } else if (Setting.Method == TEdgeMethod::LocalMean) {
            FindEdgesAgainstLocalMean(FWork.data(), Held, Setting.Radius, Threshold, FAbove,
                                      FEdges);
        } else {
            if (!SlopesFound)
                FindSlopes(FWork.data(), Held, LeastSlope(ThresholdOf), FSlopes, FStretches);
            SlopesFound = true;
            EdgesOfSlopes(FSlopes, Held, Threshold, FEdges);
        }
        PlaceOnPaper(FEdges, Shift, Whole, Paper);
        MirrorEdges(FEdges, FMirrored);
        InvertEdges(FEdges, FInverted);
        MirrorEdges(FInverted, FInvertedMirrored);
        for (const auto& [Inverted, Reversed] :
             {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
            TRowTrace Attempt = Trace ? Trace->Fresh() : TRowTrace();
            const std::size_t Found = FFound.size();
            const TEdgeRow& Row = Inverted ? (Reversed ? FInvertedMirrored : FInverted)
                                           : (Reversed ? FMirrored : FEdges);
            FindSymbols(Row, Kinds, FFound, Trace ? &Attempt : nullptr);
            for (std::size_t I = Found; I < FFound.size(); ++I)
                FFound[I].Inverted = Inverted;
            if (Reversed) {
                // Back to the row's direction, and merged with what was read
                // before.
                for (std::size_t I = Found; I < FFound.size(); ++I) {
                    auto& Symbol = FFound[I];
                    const float Left = Symbol.Left;
                    Symbol.Left = Whole - Symbol.Right;
                    Symbol.Right = Whole - Left;
                    Symbol.Reversed = true;
                }
                DropRepeats(FFound, Found);
                if (Attempt.Found) {
                    Attempt.Start = Whole - Attempt.Start;
                    Attempt.End = Whole - Attempt.End;
                }
            }
            if (Trace && Attempt.Progress > Trace->Progress) {
                *Trace = std::move(Attempt);
                Trace->Start -= static_cast<float>(Before);
                Trace->End -= static_cast<float>(Before);
                Trace->Threshold = Threshold;
                Trace->EdgeCount = static_cast<std::int32_t>(FEdges.Edges.size());
                Trace->Reversed = Reversed;
            }
        }
        if (!FFound.empty())
            break;
    }
    // From the row with its paper to the row's own positions.
    for (auto& Symbol : FFound) {
        Symbol.Left -= static_cast<float>(Before);
        Symbol.Right -= static_cast<float>(Before);
    }
    return FFound;
}
