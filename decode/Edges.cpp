#include "decode/Edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// For each value of a byte, the places of its set bits, lowest first, and
// how many there are: a mask of sixteen steps becomes their places without a
// branch on each.
struct TBitPlaces {
    std::array<std::array<std::int32_t, 8>, 256> Places{};
    std::array<std::uint8_t, 256> Counts{};
};

constexpr TBitPlaces BitPlaces = [] {
    TBitPlaces Table;
    for (std::size_t Byte = 0; Byte < 256; ++Byte)
        for (std::int32_t Bit = 0; Bit < 8; ++Bit)
            if (Byte >> Bit & 1)
                Table.Places[Byte][Table.Counts[Byte]++] = Bit;
    return Table;
}();

// Appends to Places, from Count on, First plus the place of each bit set in
// the byte Mask, and adds how many to Count; writes all eight places of
// Places from Count, which must have room for them.
inline void AppendBitPlaces(std::uint32_t Mask, std::int32_t First, std::int32_t* Places,
                            std::size_t& Count)
{
    const auto& Of = BitPlaces.Places[Mask];
    const __m128i Base = _mm_set1_epi32(First);
    std::int32_t* const At = Places + Count;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(At),
        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Of.data())), Base));
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(At + 4),
        _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Of.data() + 4)), Base));
    Count += BitPlaces.Counts[Mask];
}
#endif

// Collects edges in order, keeping them alternate: of two neighbouring edges
// of the same direction (a step interrupted by a ripple too small to count)
// the stronger stands for both.
class TEdgeCollector {
  public:
    explicit TEdgeCollector(TEdgeRow& Row) : FRow(Row) {}

    void Add(bool Falling, float Position, std::int32_t Strength)
    {
        if (FRow.Edges.empty() && !Falling) {
            // The row begins dark: run 0 is an empty light run.
            FRow.Edges.push_back(0);
            FLastFalling = true;
            FLastStrength = INT32_MAX;
        }
        if (!FRow.Edges.empty() && Falling == FLastFalling) {
            if (Strength > FLastStrength) {
                FRow.Edges.back() = Position;
                FLastStrength = Strength;
            }
            return;
        }
        FRow.Edges.push_back(Position);
        FLastFalling = Falling;
        FLastStrength = Strength;
    }

  private:
    TEdgeRow& FRow;
    bool FLastFalling = false;
    std::int32_t FLastStrength = 0;
};

} // namespace

void FindSlopes(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Least,
                std::vector<TSlope>& Slopes, std::vector<std::int32_t>& Stretches)
{
    // Noise turns a row's direction at random, which no branch predictor
    // follows, so the row is taken in passes with no branch that depends on a
    // pixel: first where each stretch of steps the same way begins, then which
    // stretches rise or fall far enough. Step X goes from pixel X to X + 1.
    const std::int32_t Steps = Length - 1;
    Slopes.clear();
    if (Steps < 1)
        return;
    const auto Way = [&](std::int32_t X) {
        const std::int32_t Step = Gray[X + 1] - Gray[X];
        return (Step > 0) - (Step < 0);
    };
    // The first pass notes where each stretch begins in Stretches, and where
    // the last one ends. Stretches grows, and is never made smaller, so that
    // it need not be filled first: its first half holds the beginnings, its
    // second the rises of those kept.
    const auto Half = static_cast<std::size_t>(Steps) + 1;
    if (Stretches.size() < 2 * Half)
        Stretches.resize(2 * Half);
    std::int32_t* const Begins = Stretches.data();
    std::int32_t* const Rises = Begins + Half;
    std::size_t Count = 1;
    Begins[0] = 0;
    std::int32_t X = 1;
#if defined(__SSE2__)
    // Sixteen steps at a time while the pixel after the last is in the row:
    // step X turns where it is flat and step X - 1 is not, or the other way
    // round, or where one of them rises and the other does not. The places
    // are written eight at a time, which the room of both halves allows
    // (Count < Half, and here Half > 16).
    const __m128i Zero = _mm_setzero_si128();
    const auto Load = [&](std::int32_t At) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(Gray + At));
    };
    for (; X + 17 <= Length; X += 16) {
        const __m128i Before = Load(X - 1), At = Load(X), After = Load(X + 1);
        // Whether step X - 1, and step X, is flat, and whether it does not rise.
        const __m128i FlatBefore = _mm_cmpeq_epi8(Before, At), Flat = _mm_cmpeq_epi8(At, After);
        const __m128i NoRiseBefore = _mm_cmpeq_epi8(_mm_subs_epu8(At, Before), Zero);
        const __m128i NoRise = _mm_cmpeq_epi8(_mm_subs_epu8(After, At), Zero);
        const __m128i Turns =
            _mm_or_si128(_mm_xor_si128(FlatBefore, Flat), _mm_xor_si128(NoRiseBefore, NoRise));
        const auto Mask = static_cast<std::uint32_t>(_mm_movemask_epi8(Turns));
        AppendBitPlaces(Mask & 0xFF, X, Begins, Count);
        AppendBitPlaces(Mask >> 8, X + 8, Begins, Count);
    }
#endif
    for (std::int32_t Previous = Way(X - 1); X < Steps; ++X) {
        const std::int32_t Current = Way(X);
        Begins[Count] = X;
        Count += Current != Previous;
        Previous = Current;
    }
    Begins[Count] = Steps;
    // The second keeps the stretches that rise or fall by Least (a stretch of
    // flat steps rises by nothing), each beginning written over one already
    // read.
    std::size_t Kept = 0;
    for (std::size_t I = 0; I < Count; ++I) {
        const std::int32_t Begin = Begins[I];
        const std::int32_t Rise = Gray[Begins[I + 1]] - Gray[Begin];
        Begins[Kept] = Begin;
        Rises[Kept] = Rise;
        Kept += (Rise < 0 ? -Rise : Rise) >= std::max(Least, 1);
    }
    Slopes.resize(Kept);
    // The moment of the steps Begin .. End - 1, each rise times its place:
    // End * Gray[End] - (Begin + 1) * Gray[Begin] less the pixels between.
    for (std::size_t I = 0; I < Kept; ++I) {
        const std::int32_t Begin = Begins[I], Rise = Rises[I];
        std::int32_t End = Begin + 1;
        std::int64_t Between = 0;
        for (; Gray[End] != Gray[Begin] + Rise; ++End)
            Between += Gray[End];
        Slopes[I] = {std::int64_t{End} * Gray[End] - std::int64_t{Begin + 1} * Gray[Begin] - Between,
                     Rise};
    }
}

void EdgesOfSlopes(const std::vector<TSlope>& Slopes, std::int32_t Length, float Threshold,
                   TEdgeRow& Row)
{
    Row.Edges.clear();
    Row.Length = static_cast<float>(std::max(Length, 0));
    TEdgeCollector Collector(Row);
    for (const TSlope& Slope : Slopes)
        if (static_cast<float>(Slope.Strength()) >= Threshold)
            Collector.Add(Slope.Rise < 0, Slope.Position(), Slope.Strength());
}

void MirrorEdges(const TEdgeRow& Row, TEdgeRow& Mirrored)
{
    Mirrored.Length = Row.Length;
    Mirrored.PaperBefore = Row.PaperAfter;
    Mirrored.PaperAfter = Row.PaperBefore;
    // A row that ends dark begins dark in the mirror: an empty light run first.
    const std::size_t Count = Row.Edges.size(), Lead = Count % 2;
    Mirrored.Edges.resize(Lead + Count);
    if (Lead == 1)
        Mirrored.Edges[0] = 0;
    const float* In = Row.Edges.data();
    float* Out = Mirrored.Edges.data() + Lead;
    for (std::size_t I = 0; I < Count; ++I)
        Out[I] = Row.Length - In[Count - 1 - I];
}

void InvertEdges(const TEdgeRow& Row, TEdgeRow& Inverted)
{
    Inverted.Length = Row.Length;
    Inverted.PaperBefore = Row.PaperBefore;
    Inverted.PaperAfter = Row.PaperAfter;
    Inverted.Edges.clear();
    // A row that begins light begins dark once inverted: an empty light run
    // first. One that begins dark loses its empty light run.
    const bool BeginsDark = !Row.Edges.empty() && Row.Edges.front() == 0;
    if (!BeginsDark)
        Inverted.Edges.push_back(0);
    Inverted.Edges.insert(Inverted.Edges.end(), Row.Edges.begin() + (BeginsDark ? 1 : 0),
                          Row.Edges.end());
}

namespace {

// The edges where the row crosses a reference level: Above(X) is how far
// pixel X lies above it, in any unit (a float or a whole number), Hysteresis
// in the same. The row turns dark where it falls below the reference and
// goes on to lie more than Hysteresis below it, light the other way round;
// the edge lies where it crossed, between two pixels' centres.
template <typename TLevel, typename TAbove>
void FindCrossings(std::int32_t Length, TLevel Hysteresis, TAbove Above, TEdgeRow& Row)
{
    Row.Edges.clear();
    Row.Length = static_cast<float>(std::max(Length, 0));
    if (Length < 1)
        return;
    bool Dark = false;
    // The last crossing lies between pixels CrossedAt - 1 and CrossedAt; its
    // place is worked out only for a crossing that becomes an edge, and the
    // crossing is noted without a branch, as noise crosses at random. A row
    // that goes dark without crossing (it began just below the reference)
    // does so at its start.
    float Crossing = 0;
    std::int32_t CrossedAt = 0, Noted = 0; // Noted: CrossedAt when the last edge was placed
    TLevel Previous = Above(0);
    if (Previous < -Hysteresis) {
        Dark = true;
        Row.Edges.push_back(0);
    }
    for (std::int32_t X = 1; X < Length; ++X) {
        const TLevel Current = Above(X);
        CrossedAt = (Previous >= 0) != (Current >= 0) ? X : CrossedAt;
        if (Dark ? Current > Hysteresis : Current < -Hysteresis) {
            if (CrossedAt != Noted) {
                const auto Before = static_cast<float>(Above(CrossedAt - 1));
                const auto After = static_cast<float>(Above(CrossedAt));
                Crossing = static_cast<float>(CrossedAt) + 0.5f - After / (After - Before);
                Noted = CrossedAt;
            }
            Row.Edges.push_back(Crossing);
            Dark = !Dark;
        }
        Previous = Current;
    }
}

} // namespace

void FindEdgesAgainstLocalMean(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Radius,
                               float Hysteresis, std::vector<std::int32_t>& Above, TEdgeRow& Row)
{
    // How far each pixel lies above the mean of the pixels within Radius of it
    // (fewer at the row's ends), in whole numbers: times Scale, a multiple of
    // every count of pixels a window can hold, so that the difference between
    // the pixel and its window's mean is whole. Against the most whole number
    // that Hysteresis times Scale does not exceed, which sets the same bound.
    // That product is taken in double, where it is exact (a float's 24 bits
    // times Scale's 12 fit in 53); in float a product just below a whole
    // number may round up to it, and a departure of that much would not count.
    // With Radius at most MaxLocalMeanRadius, Scale is at most 2,520 and every
    // value fits 32 bits.
    Radius = std::clamp(Radius, 0, MaxLocalMeanRadius);
    std::int32_t Scale = 1;
    for (std::int32_t Count = Radius + 1; Count <= 2 * Radius + 1; ++Count)
        Scale = std::lcm(Scale, Count);
    // The buffer holds how far each pixel lies above its mean, then the sums
    // of the row's first pixels (Sums[I]: of pixels 0 .. I - 1), from which
    // any window's sum is one difference: the pixels away from the ends,
    // whose windows are all of one size, are then taken many at a time.
    const auto Count = static_cast<std::size_t>(std::max(Length, 0));
    Above.resize(2 * Count + 1);
    std::int32_t* const Sums = Above.data() + Count;
    Sums[0] = 0;
    for (std::int32_t X = 0; X < Length; ++X)
        Sums[X + 1] = Sums[X] + Gray[X];
    const auto AtEnd = [&](std::int32_t X) {
        const std::int32_t First = std::max(X - Radius, 0);
        const std::int32_t End = std::min(X + Radius + 1, Length);
        const std::int32_t Pixels = End - First;
        Above[X] = (Gray[X] * Pixels - (Sums[End] - Sums[First])) * (Scale / Pixels);
    };
    const std::int32_t Window = 2 * Radius + 1;
    for (std::int32_t X = 0; X < std::min(Radius, Length); ++X)
        AtEnd(X);
    const std::int32_t Share = Scale / Window;
    for (std::int32_t X = Radius; X < Length - Radius; ++X)
        Above[X] = (Gray[X] * Window - (Sums[X + Radius + 1] - Sums[X - Radius])) * Share;
    for (std::int32_t X = std::max(Radius, Length - Radius); X < Length; ++X)
        AtEnd(X);
    const auto Bound =
        static_cast<std::int32_t>(std::floor(static_cast<double>(Hysteresis) * Scale));
    FindCrossings(
        Length, Bound, [&](std::int32_t X) { return Above[X]; }, Row);
}

void FindEdgesAtLevel(const std::uint8_t* Gray, std::int32_t Length, float Level, float Hysteresis,
                      TEdgeRow& Row)
{
    // In whole numbers: twice how far each pixel lies above Level, which is a
    // whole or a half gray level, against the most whole number that twice
    // Hysteresis does not exceed, which sets the same bound on whole numbers.
    const auto Twice = static_cast<std::int32_t>(std::lround(2 * Level));
    const auto Bound = static_cast<std::int32_t>(std::floor(2 * Hysteresis));
    FindCrossings(
        Length, Bound, [&](std::int32_t X) { return 2 * Gray[X] - Twice; }, Row);
}
