#include "reading/BarDirections.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Tiles are this many pixels square: wide enough to hold a few of a small
// symbol's bars, small enough that a symbol fills whole tiles.
constexpr std::int32_t TileSize = 16;
// Pictures of fewer tiles than this tell too little to leave any angle out.
constexpr std::int64_t LeastTilesToTell = 16;
// The gradient is sampled on every SampleSpacing-th row: a central
// difference spans two pixels, so every edge is still seen.
constexpr std::int32_t SampleSpacing = 2;
// A tile has the texture of bars when its gradients' mean square (the sum of
// both central differences' squares, in gray levels) reaches this, about the
// least a symbol printed at the least contrast the row reader reads gives
// where a quarter of its samples lie on an edge, and when their coherence
// (how much more they point one way than across it: 1 for parallel edges, 0
// for edges every way or none) reaches MinCoherence.
constexpr double MinMeanSquare = 36;
constexpr double MinCoherence = 0.5;
// Bars are tiles whose edges go both ways (BothWays), side by side in a
// patch, each pointing within a step of the one beside it. The smallest
// symbol read (an EAN-8 of modules a pixel and a half wide, its bars half as
// high as it is long) fills about 18 tiles, most of them with its bars, and
// is about six tiles long across its bars: a patch of fewer tiles, or
// shorter that way, is letters, lines or a photograph's texture, such as a
// row of text whose strokes point across it.
constexpr std::int64_t LeastPatchTiles = 8;
constexpr double LeastPatchLength = 4;
// A direction may cross bars when at least this many tiles of patches of
// bars point within a step of it.
constexpr std::int32_t LeastTiles = 3;

// A tile's row's share of its tensor: at pixels Begin .. End - 1 of the row At,
// the central differences along it and down (Below less Above), in whole
// numbers of 32 bits: a tile's row holds 16 samples, each square below 2^17.
struct TRowSums {
    std::int32_t XX = 0, YY = 0, XY = 0, X = 0, Y = 0, Size = 0;
};

TRowSums SumsOf(const std::uint8_t* Above, const std::uint8_t* At, const std::uint8_t* Below,
                std::int32_t Begin, std::int32_t End)
{
    TRowSums Sums;
    for (std::int32_t X = Begin; X < End; ++X) {
        const std::int32_t Gx = At[X + 1] - At[X - 1];
        const std::int32_t Gy = Below[X] - Above[X];
        Sums.XX += Gx * Gx;
        Sums.YY += Gy * Gy;
        Sums.XY += Gx * Gy;
        Sums.X += Gx;
        Sums.Y += Gy;
        Sums.Size += std::abs(Gx) + std::abs(Gy);
    }
    return Sums;
}

// The same for a whole tile's row, Begin .. Begin + TileSize - 1, whose
// neighbours along the row lie within it.
TRowSums SumsOfWholeTile(const std::uint8_t* Above, const std::uint8_t* At,
                         const std::uint8_t* Below, std::int32_t Begin)
{
#if defined(__SSE2__)
    static_assert(TileSize == 16, "a tile's row is one register of bytes");
    // Differences of bytes in 16 bits, eight at a time; each product pair
    // summed into 32 bits (below 2^18), then the four lanes.
    const __m128i Zero = _mm_setzero_si128(), Ones = _mm_set1_epi16(1);
    const auto Load = [](const std::uint8_t* From) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
    };
    const __m128i Before = Load(At + Begin - 1), After = Load(At + Begin + 1);
    const __m128i Up = Load(Above + Begin), Down = Load(Below + Begin);
    // The first eight pixels' and the last eight's.
    const __m128i Gx0 =
        _mm_sub_epi16(_mm_unpacklo_epi8(After, Zero), _mm_unpacklo_epi8(Before, Zero));
    const __m128i Gx1 =
        _mm_sub_epi16(_mm_unpackhi_epi8(After, Zero), _mm_unpackhi_epi8(Before, Zero));
    const __m128i Gy0 = _mm_sub_epi16(_mm_unpacklo_epi8(Down, Zero), _mm_unpacklo_epi8(Up, Zero));
    const __m128i Gy1 = _mm_sub_epi16(_mm_unpackhi_epi8(Down, Zero), _mm_unpackhi_epi8(Up, Zero));
    const auto Abs = [&](__m128i Of) { return _mm_max_epi16(Of, _mm_sub_epi16(Zero, Of)); };
    const auto Products = [&](__m128i A0, __m128i B0, __m128i A1, __m128i B1) {
        return _mm_add_epi32(_mm_madd_epi16(A0, B0), _mm_madd_epi16(A1, B1));
    };
    const auto Total = [](__m128i Lanes) {
        Lanes = _mm_add_epi32(Lanes, _mm_shuffle_epi32(Lanes, _MM_SHUFFLE(1, 0, 3, 2)));
        Lanes = _mm_add_epi32(Lanes, _mm_shuffle_epi32(Lanes, _MM_SHUFFLE(2, 3, 0, 1)));
        return static_cast<std::int32_t>(_mm_cvtsi128_si32(Lanes));
    };
    TRowSums Sums;
    Sums.XX = Total(Products(Gx0, Gx0, Gx1, Gx1));
    Sums.YY = Total(Products(Gy0, Gy0, Gy1, Gy1));
    Sums.XY = Total(Products(Gx0, Gy0, Gx1, Gy1));
    Sums.X = Total(Products(Gx0, Ones, Gx1, Ones));
    Sums.Y = Total(Products(Gy0, Ones, Gy1, Ones));
    Sums.Size = Total(
        Products(_mm_add_epi16(Abs(Gx0), Abs(Gy0)), Ones, _mm_add_epi16(Abs(Gx1), Abs(Gy1)), Ones));
    return Sums;
#else
    return SumsOf(Above, At, Below, Begin, Begin + TileSize);
#endif
}

constexpr std::int8_t NoDirection = -1;

} // namespace

bool TBarDirections::BothWays(const TTensor& Tile)
{
    // Bars' edges go both ways, so that their gradients mostly cancel; a
    // single edge's (the border of a label, a shadow's) all go one way: the
    // gradients' sum is less than half the sum of their sizes.
    const auto Abs = [](std::int64_t Of) { return Of < 0 ? -Of : Of; };
    return 2 * (Abs(Tile.X) + Abs(Tile.Y)) < Tile.Size;
}

std::int8_t TBarDirections::DirectionOf(const TTensor& Tile)
{
    if (Tile.Samples == 0)
        return NoDirection;
    const auto XX = static_cast<double>(Tile.XX), YY = static_cast<double>(Tile.YY),
               XY = static_cast<double>(Tile.XY);
    const double Energy = XX + YY;
    if (Energy < MinMeanSquare * Tile.Samples)
        return NoDirection;
    const double Difference = XX - YY;
    if (Difference * Difference + 4 * XY * XY < MinCoherence * MinCoherence * Energy * Energy)
        return NoDirection;
    // The direction the gradients point, clockwise from the rows (y grows
    // downward), which is the direction of a line crossing the bars squarely.
    double Degrees = std::atan2(2 * XY, Difference) / 2 * 180 / std::numbers::pi;
    if (Degrees < 0)
        Degrees += 180;
    return static_cast<std::int8_t>(std::lround(Degrees / Step) % Directions);
}

void TBarDirections::Measure(TRows& Rows, std::int32_t Width, std::int32_t Height)
{
    FTiles.fill(0);
    FTilesAcross = (std::int64_t{Width} + TileSize - 1) / TileSize;
    FTilesDown = (std::int64_t{Height} + TileSize - 1) / TileSize;
    FTold = FTilesAcross * FTilesDown >= LeastTilesToTell;
    FDirection.assign(FTold ? static_cast<std::size_t>(FTilesAcross * FTilesDown) : 0, NoDirection);
    FBothWays.assign(FDirection.size(), false);
    FNearMade.fill(false);
    // Every row is asked for, once, in order, whether it is sampled or not.
    std::int32_t Asked = 0;
    const auto AskTheRest = [&] {
        for (; Asked < Height; ++Asked)
            Rows.Row(Asked);
    };
    if (!FTold) {
        AskTheRest();
        return;
    }
    // The rows above, at and below each row sampled.
    const auto Length = static_cast<std::size_t>(Width);
    FAbove.resize(Length);
    FAt.resize(Length);
    FBelow.resize(Length);
    const auto Take = [&](std::int32_t Y, std::vector<std::uint8_t>& Into) {
        std::copy_n(Rows.Row(Y), Length, Into.begin());
        Asked = Y + 1;
    };
    std::vector<TTensor>& Tiles = FTensors;
    Tiles.assign(static_cast<std::size_t>(FTilesAcross), TTensor{});
    const auto Settle = [&](std::int64_t Down) {
        for (std::size_t Across = 0; Across < Tiles.size(); ++Across) {
            const std::size_t Index =
                Across * static_cast<std::size_t>(FTilesDown) + static_cast<std::size_t>(Down);
            FDirection[Index] = DirectionOf(Tiles[Across]);
            FBothWays[Index] = BothWays(Tiles[Across]);
            Tiles[Across] = {};
        }
    };
    std::int64_t Down = 0;
    for (std::int32_t Y = 1; Y + 1 < Height; Y += SampleSpacing) {
        if (Y == 1) {
            Take(0, FAbove);
            Take(1, FAt);
        } else {
            std::swap(FAbove, FBelow); // the row below the last is the row above this one
            Take(Y, FAt);
        }
        Take(Y + 1, FBelow);
        if (Y / TileSize != Down) {
            Settle(Down);
            Down = Y / TileSize;
        }
        for (std::size_t Across = 0; Across < Tiles.size(); ++Across) {
            const auto Begin = static_cast<std::int32_t>(Across) * TileSize + 1;
            const std::int32_t End = std::min(Begin + TileSize, Width - 1);
            const TRowSums Sums =
                End - Begin == TileSize
                    ? SumsOfWholeTile(FAbove.data(), FAt.data(), FBelow.data(), Begin)
                    : SumsOf(FAbove.data(), FAt.data(), FBelow.data(), Begin, End);
            TTensor& Tile = Tiles[Across];
            Tile.XX += Sums.XX;
            Tile.YY += Sums.YY;
            Tile.XY += Sums.XY;
            Tile.X += Sums.X;
            Tile.Y += Sums.Y;
            Tile.Size += Sums.Size;
            Tile.Samples += std::max(End - Begin, 0);
        }
    }
    Settle(Down);
    AskTheRest();
    FindPatches();
}

void TBarDirections::FindPatches()
{
    // Patches found one at a time from a tile of bars in none yet, the list
    // of their tiles their queue.
    FPatchOf.assign(FDirection.size(), -1);
    FPatches.clear();
    FPatchTiles.clear();
    for (std::size_t First = 0; First < FDirection.size(); ++First) {
        if (FPatchOf[First] >= 0 || FDirection[First] == NoDirection || !FBothWays[First])
            continue;
        const auto Index = static_cast<std::int32_t>(FPatches.size());
        const std::size_t Begin = FPatchTiles.size();
        FPatchOf[First] = Index;
        FPatchTiles.push_back(static_cast<std::int64_t>(First));
        for (std::size_t Next = Begin; Next < FPatchTiles.size(); ++Next) {
            const std::int64_t Tile = FPatchTiles[Next];
            ForEachBeside(Tile / FTilesDown, Tile % FTilesDown, [&](std::int64_t Beside) {
                const auto At = static_cast<std::size_t>(Beside);
                if (FPatchOf[At] < 0 && FBothWays[At] &&
                    Alike(FDirection[static_cast<std::size_t>(Tile)], FDirection[At])) {
                    FPatchOf[At] = Index;
                    FPatchTiles.push_back(Beside);
                }
            });
        }
        const std::span<const std::int64_t> Tiles(FPatchTiles.data() + Begin,
                                                  FPatchTiles.size() - Begin);
        const bool Bars = std::ssize(Tiles) >= LeastPatchTiles && LongEnough(Tiles);
        FPatches.push_back({Begin, FPatchTiles.size(), Bars});
        if (Bars)
            for (const std::int64_t Tile : Tiles)
                ++FTiles[static_cast<std::size_t>(FDirection[static_cast<std::size_t>(Tile)])];
    }
}

bool TBarDirections::InBars(std::size_t Tile) const
{
    return FPatchOf[Tile] >= 0 && FPatches[static_cast<std::size_t>(FPatchOf[Tile])].Bars;
}

bool TBarDirections::Alike(std::int8_t A, std::int8_t B)
{
    if (A == NoDirection || B == NoDirection)
        return false;
    const std::int32_t Apart = (A - B + Directions) % Directions;
    return Apart <= 1 || Apart == Directions - 1;
}

template <typename TVisit>
void TBarDirections::ForEachBeside(std::int64_t Across, std::int64_t Down, TVisit Visit) const
{
    for (std::int64_t A = std::max<std::int64_t>(Across - 1, 0);
         A <= std::min(Across + 1, FTilesAcross - 1); ++A)
        for (std::int64_t D = std::max<std::int64_t>(Down - 1, 0);
             D <= std::min(Down + 1, FTilesDown - 1); ++D)
            if (A != Across || D != Down)
                Visit(A * FTilesDown + D);
}

std::int8_t TBarDirections::NearestDirection(std::int32_t Angle)
{
    const auto Nearest = static_cast<std::int32_t>(std::lround(Angle / static_cast<double>(Step)));
    return static_cast<std::int8_t>((Nearest % Directions + Directions) % Directions);
}

bool TBarDirections::MayCross(std::int32_t Angle) const
{
    if (!FTold)
        return true;
    return FTiles[static_cast<std::size_t>(NearestDirection(Angle))] >= LeastTiles;
}

bool TBarDirections::LongEnough(std::span<const std::int64_t> Patch) const
{
    // The patch's direction is the one most of its tiles point; its length
    // runs that way, across its bars.
    std::array<std::int32_t, Directions> Tiles{};
    for (const std::int64_t Tile : Patch)
        ++Tiles[static_cast<std::size_t>(FDirection[static_cast<std::size_t>(Tile)])];
    const auto Most = std::ranges::max_element(Tiles) - Tiles.begin();
    const double Radians = static_cast<double>(Most * Step) * std::numbers::pi / 180;
    const double Cos = std::cos(Radians), Sin = std::sin(Radians);
    double Least = INFINITY, Greatest = -INFINITY;
    for (const std::int64_t Tile : Patch) {
        const double Along = static_cast<double>(Tile / FTilesDown) * Cos +
                             static_cast<double>(Tile % FTilesDown) * Sin;
        Least = std::min(Least, Along);
        Greatest = std::max(Greatest, Along);
    }
    return Greatest - Least + 1 >= LeastPatchLength;
}

bool TBarDirections::MayCrossOnLine(std::int32_t Angle, double X0, double Y0, double X1, double Y1)
{
    if (!FTold)
        return true;
    const std::int8_t Direction = NearestDirection(Angle);
    std::vector<bool>& Near = FNear[static_cast<std::size_t>(Direction)];
    if (!FNearMade[static_cast<std::size_t>(Direction)]) {
        Near.assign(FDirection.size(), false);
        for (std::int64_t Across = 0; Across < FTilesAcross; ++Across)
            for (std::int64_t Down = 0; Down < FTilesDown; ++Down) {
                const std::int64_t Index = Across * FTilesDown + Down;
                if (!InBars(static_cast<std::size_t>(Index)) ||
                    !Alike(Direction, FDirection[static_cast<std::size_t>(Index)]))
                    continue;
                Near[static_cast<std::size_t>(Index)] = true;
                ForEachBeside(Across, Down, [&](std::int64_t Beside) {
                    Near[static_cast<std::size_t>(Beside)] = true;
                });
            }
        FNearMade[static_cast<std::size_t>(Direction)] = true;
    }
    const auto TileOf = [](double At, std::int64_t Tiles) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(At / TileSize)), 0,
                                        Tiles - 1);
    };
    // A line along the rows or the columns passes every tile from its
    // start's to its end's, as the steps below would find them.
    if (Y0 == Y1 || X0 == X1) {
        const std::int64_t FirstAcross = TileOf(std::min(X0, X1), FTilesAcross);
        const std::int64_t LastAcross = TileOf(std::max(X0, X1), FTilesAcross);
        const std::int64_t FirstDown = TileOf(std::min(Y0, Y1), FTilesDown);
        const std::int64_t LastDown = TileOf(std::max(Y0, Y1), FTilesDown);
        for (std::int64_t Across = FirstAcross; Across <= LastAcross; ++Across)
            for (std::int64_t Down = FirstDown; Down <= LastDown; ++Down)
                if (Near[static_cast<std::size_t>(Across * FTilesDown + Down)])
                    return true;
        return false;
    }
    // Half a tile at a time, so that no tile the line crosses is missed by
    // much: its neighbours are in Near too.
    const double Length = std::hypot(X1 - X0, Y1 - Y0);
    const auto Steps = static_cast<std::int64_t>(std::ceil(Length / (TileSize / 2.0)));
    for (std::int64_t Step = 0; Step <= Steps; ++Step) {
        const double Share = Steps > 0 ? static_cast<double>(Step) / static_cast<double>(Steps) : 0;
        const std::int64_t Across = TileOf(X0 + (X1 - X0) * Share, FTilesAcross);
        const std::int64_t Down = TileOf(Y0 + (Y1 - Y0) * Share, FTilesDown);
        if (Near[static_cast<std::size_t>(Across * FTilesDown + Down)])
            return true;
    }
    return false;
}

bool TBarDirections::AnyBarsOutside(std::span<const TRect> Places) const
{
    if (!FTold)
        return false;
    const auto Inside = [&](std::int64_t Index) {
        const std::int64_t X = Index / FTilesDown * TileSize + TileSize / 2;
        const std::int64_t Y = Index % FTilesDown * TileSize + TileSize / 2;
        return std::ranges::any_of(Places, [&](const TRect& Place) {
            return X >= Place.Left && X < Place.Right && Y >= Place.Top && Y < Place.Bottom;
        });
    };
    return std::ranges::any_of(FPatches, [&](const TPatch& Patch) {
        if (!Patch.Bars)
            return false;
        const auto Tiles = std::span(FPatchTiles).subspan(Patch.Begin, Patch.End - Patch.Begin);
        const auto Outside =
            std::ranges::count_if(Tiles, [&](std::int64_t Tile) { return !Inside(Tile); });
        return 2 * Outside > std::ssize(Tiles);
    });
}
