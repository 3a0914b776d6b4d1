#include "decode/Edges.h"

#include <algorithm>
#include <array>
#include <bit>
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

// What a stretch of at most 64 pixels of a row shows against a reference
// and a hysteresis, a bit a pixel, its first pixel the lowest bit: which lie
// more than the hysteresis above the reference, which more than it below,
// and which on or above the reference.
struct TSides {
    std::uint64_t High = 0, Low = 0, OnOrAbove = 0;
};

// The same, one pixel at a time, for Count pixels from First: Above(X) is
// how far pixel X lies above the reference.
template <typename TLevel, typename TAbove>
TSides SidesOneByOne(TAbove Above, TLevel Hysteresis, std::int32_t First, std::int32_t Count)
{
    TSides Sides;
    for (std::int32_t I = 0; I < Count; ++I) {
        const TLevel Level = Above(First + I);
        Sides.High |= std::uint64_t{Level > Hysteresis} << I;
        Sides.Low |= std::uint64_t{Level < -Hysteresis} << I;
        Sides.OnOrAbove |= std::uint64_t{Level >= 0} << I;
    }
    return Sides;
}

// The sides of the 64 departures from a reference from Departures, each
// 32 bits, against Bound.
TSides SidesOfDepartures(const std::int32_t* Departures, std::int32_t Bound)
{
#if defined(__SSE2__)
    // Four at a time.
    const __m128i High = _mm_set1_epi32(Bound), Low = _mm_set1_epi32(-Bound);
    const __m128i Below = _mm_set1_epi32(-1);
    const auto Bits = [](__m128i Mask) {
        return static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(Mask)));
    };
    TSides Sides;
    for (std::int32_t Group = 0; Group < 16; ++Group) {
        const __m128i Levels =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(Departures + 4 * Group));
        Sides.High |= Bits(_mm_cmpgt_epi32(Levels, High)) << (4 * Group);
        Sides.Low |= Bits(_mm_cmpgt_epi32(Low, Levels)) << (4 * Group);
        Sides.OnOrAbove |= Bits(_mm_cmpgt_epi32(Levels, Below)) << (4 * Group);
    }
    return Sides;
#else
    return SidesOneByOne([&](std::int32_t At) { return Departures[At]; }, Bound, 0, 64);
#endif
}

// The sides of the 64 gray levels from Gray, each twice less Twice,
// against Bound; both within 1,024.
TSides SidesOfLevels(const std::uint8_t* Gray, std::int32_t Twice, std::int32_t Bound)
{
#if defined(__SSE2__)
    // Sixteen at a time, in 16 bits.
    const __m128i Zero = _mm_setzero_si128(), Below = _mm_set1_epi16(-1);
    const __m128i Reference = _mm_set1_epi16(static_cast<std::int16_t>(Twice));
    const __m128i High = _mm_set1_epi16(static_cast<std::int16_t>(Bound));
    const __m128i Low = _mm_set1_epi16(static_cast<std::int16_t>(-Bound));
    const auto Bits = [](__m128i Lo, __m128i Hi) {
        return static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_packs_epi16(Lo, Hi)));
    };
    TSides Sides;
    for (std::int32_t Group = 0; Group < 4; ++Group) {
        const __m128i Levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Gray + 16 * Group));
        const __m128i Lo = _mm_unpacklo_epi8(Levels, Zero), Hi = _mm_unpackhi_epi8(Levels, Zero);
        const __m128i AboveLo = _mm_sub_epi16(_mm_add_epi16(Lo, Lo), Reference);
        const __m128i AboveHi = _mm_sub_epi16(_mm_add_epi16(Hi, Hi), Reference);
        const int Shift = 16 * Group;
        Sides.High |= Bits(_mm_cmpgt_epi16(AboveLo, High), _mm_cmpgt_epi16(AboveHi, High)) << Shift;
        Sides.Low |= Bits(_mm_cmpgt_epi16(Low, AboveLo), _mm_cmpgt_epi16(Low, AboveHi)) << Shift;
        Sides.OnOrAbove |= Bits(_mm_cmpgt_epi16(AboveLo, Below), _mm_cmpgt_epi16(AboveHi, Below))
                           << Shift;
    }
    return Sides;
#else
    return SidesOneByOne([&](std::int32_t At) { return 2 * Gray[At] - Twice; }, Bound, 0, 64);
#endif
}

// The edges where the row crosses a reference level: Above(X) is how far
// pixel X lies above it, in any unit (a float or a whole number), Hysteresis
// in the same. The row turns dark where it falls below the reference and
// goes on to lie more than Hysteresis below it, light the other way round;
// the edge lies where it crossed, between two pixels' centres. SidesOf(First,
// Count) tells the sides of Count pixels from First (TSides), bits past them
// any: the row is
// taken 64 pixels at a time, from turn to turn, as most of its pixels turn
// nothing.
template <typename TLevel, typename TAbove, typename TSidesOf>
void FindCrossings(std::int32_t Length, TLevel Hysteresis, TAbove Above, TSidesOf SidesOf,
                   TEdgeRow& Row)
{
    Row.Edges.clear();
    Row.Length = static_cast<float>(std::max(Length, 0));
    if (Length < 1)
        return;
    bool Dark = false;
    // The last crossing lies between pixels CrossedAt - 1 and CrossedAt; its
    // place is worked out only for a crossing that becomes an edge. A row
    // that goes dark without crossing (it began just below the reference)
    // does so at its start.
    float Crossing = 0;
    std::int32_t CrossedAt = 0, Noted = 0; // Noted: CrossedAt when the last edge was placed
    if (Above(0) < -Hysteresis) {
        Dark = true;
        Row.Edges.push_back(0);
    }
    std::uint64_t OnOrAboveBefore = Above(0) >= 0; // of the pixel before the stretch
    for (std::int32_t First = 1; First < Length; First += 64) {
        const std::int32_t Count = std::min(Length - First, 64);
        // Only the bits of the stretch's own pixels.
        const std::uint64_t Own = Count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Count) - 1;
        TSides Sides = SidesOf(First, Count);
        Sides.High &= Own;
        Sides.Low &= Own;
        Sides.OnOrAbove &= Own;
        // The pixels on the other side of the reference from the pixel before.
        const std::uint64_t Crossings =
            (Sides.OnOrAbove ^ (Sides.OnOrAbove << 1 | OnOrAboveBefore)) & Own;
        OnOrAboveBefore = Sides.OnOrAbove >> (Count - 1) & 1;
        const auto Last = [&](std::uint64_t Bits) {
            return First + static_cast<std::int32_t>(std::bit_width(Bits)) - 1;
        };
        for (std::uint64_t Ahead = ~std::uint64_t{0};;) {
            const std::uint64_t Turns = (Dark ? Sides.High : Sides.Low) & Ahead;
            if (Turns == 0)
                break;
            const int Turn = std::countr_zero(Turns);
            // The pixels up to the one that turns the row.
            const std::uint64_t Upto =
                Turn == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << Turn) - 1;
            if ((Crossings & Upto) != 0)
                CrossedAt = Last(Crossings & Upto);
            if (CrossedAt != Noted) {
                const auto Before = static_cast<float>(Above(CrossedAt - 1));
                const auto After = static_cast<float>(Above(CrossedAt));
                Crossing = static_cast<float>(CrossedAt) + 0.5f - After / (After - Before);
                Noted = CrossedAt;
            }
            Row.Edges.push_back(Crossing);
            Dark = !Dark;
            Ahead = ~Upto;
        }
        if (Crossings != 0)
            CrossedAt = Last(Crossings);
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
    // Room past the row for a whole stretch of 64 (FindCrossings).
    const auto Count = static_cast<std::size_t>(std::max(Length, 0));
    Above.resize(Count + 64);
    // Each pixel's window, cut short at the row's ends.
    const auto Departure = [&](std::int32_t X) {
        const std::int32_t First = std::max(X - Radius, 0);
        const std::int32_t End = std::min(X + Radius + 1, Length);
        std::int32_t Sum = 0;
        for (std::int32_t K = First; K < End; ++K)
            Sum += Gray[K];
        const std::int32_t Pixels = End - First;
        Above[static_cast<std::size_t>(X)] = (Gray[X] * Pixels - Sum) * (Scale / Pixels);
    };
    std::int32_t X = 0;
    for (; X < std::min(Radius, Length); ++X)
        Departure(X);
#if defined(__SSE2__)
    // Eight pixels at a time whose windows lie within the row, their sums in
    // 16 bits (at most nine levels); each departure, there too, times Scale
    // over the window's pixels in 32 bits.
    const std::int32_t Window = 2 * Radius + 1;
    const __m128i Zero = _mm_setzero_si128(), Shares = _mm_set1_epi32(Scale / Window);
    const __m128i Windows = _mm_set1_epi16(static_cast<std::int16_t>(Window));
    const auto Load = [&](std::int32_t At) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Gray + At)),
                                 Zero);
    };
    for (; X + 8 + Radius <= Length; X += 8) {
        __m128i Sum = Zero;
        for (std::int32_t K = -Radius; K <= Radius; ++K)
            Sum = _mm_add_epi16(Sum, Load(X + K));
        const __m128i Departures = _mm_sub_epi16(_mm_mullo_epi16(Load(X), Windows), Sum);
        std::int32_t* const Out = Above.data() + X;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out),
                         _mm_madd_epi16(_mm_unpacklo_epi16(Departures, Zero), Shares));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 4),
                         _mm_madd_epi16(_mm_unpackhi_epi16(Departures, Zero), Shares));
    }
#endif
    for (; X < Length; ++X)
        Departure(X);
    const auto Bound =
        static_cast<std::int32_t>(std::floor(static_cast<double>(Hysteresis) * Scale));
    const std::int32_t* const Departures = Above.data();
    FindCrossings(
        Length, Bound, [&](std::int32_t At) { return Departures[At]; },
        [&](std::int32_t First, std::int32_t) {
            return SidesOfDepartures(Departures + First, Bound);
        },
        Row);
}

void FindEdgesAtLevel(const std::uint8_t* Gray, std::int32_t Length, float Level, float Hysteresis,
                      TEdgeRow& Row)
{
    // In whole numbers: twice how far each pixel lies above Level, which is a
    // whole or a half gray level, against the most whole number that twice
    // Hysteresis does not exceed, which sets the same bound on whole numbers.
    const auto Twice = static_cast<std::int32_t>(std::lround(2 * Level));
    const auto Bound = static_cast<std::int32_t>(std::floor(2 * Hysteresis));
    const auto AboveAt = [&](std::int32_t X) { return 2 * Gray[X] - Twice; };
    // In 16 bits where twice a level less Twice, and the bound, fit.
    constexpr std::int32_t Fits = 1024;
    const bool Narrow = std::abs(Twice) <= Fits && std::abs(Bound) <= Fits;
    FindCrossings(
        Length, Bound, AboveAt,
        [&](std::int32_t First, std::int32_t Count) {
            if (!Narrow)
                return SidesOneByOne(AboveAt, Bound, First, Count);
            if (Count == 64)
                return SidesOfLevels(Gray + First, Twice, Bound);
            // The row's last pixels, past which nothing is read.
            std::array<std::uint8_t, 64> Last{};
            std::copy_n(Gray + First, Count, Last.data());
            return SidesOfLevels(Last.data(), Twice, Bound);
        },
        Row);
}
