#include "decode/TolerantRow.h"

#include <algorithm>
#include <cstdlib>

void GrayRow(const std::uint8_t* Pixels, std::int32_t Left, std::int32_t Right,
             std::vector<std::uint8_t>& Gray)
{
    Gray.resize(Right > Left ? static_cast<std::size_t>(Right - Left) : 0);
    const std::uint8_t* Pixel = Pixels + 3 * static_cast<std::ptrdiff_t>(Left);
    // ITU-R BT.601 luma in 8-bit fixed point; the weights sum to 256, so white
    // stays 255.
    for (std::size_t X = 0; X < Gray.size(); ++X, Pixel += 3)
        Gray[X] = static_cast<std::uint8_t>((29 * Pixel[0] + 150 * Pixel[1] + 77 * Pixel[2]) >> 8);
}

namespace {

// Collects edges in order, keeping them alternate: of two neighbouring edges
// of the same direction (a step interrupted by a ripple too small to count)
// the stronger stands for both.
class TEdgeCollector {
  public:
    explicit TEdgeCollector(TEdgeRow& Row) : FRow(Row) {}

    void Add(bool Falling, float Position, std::int64_t Strength)
    {
        if (FRow.Edges.empty() && !Falling) {
            // The row begins dark: run 0 is an empty light run.
            FRow.Edges.push_back(0);
            FLastFalling = true;
            FLastStrength = INT64_MAX;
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
    std::int64_t FLastStrength = 0;
};

} // namespace

void FindEdges(const std::uint8_t* Gray, std::int32_t Length, bool Smooth, float Threshold,
               std::vector<std::int32_t>& Smoothed, TEdgeRow& Row)
{
    Row.Edges.clear();
    Row.Length = static_cast<float>(std::max(Length, 0));
    if (Length < 2)
        return;

    // Levels in quarters, smoothed by the kernel 1 2 1 when asked; the ends
    // repeat their own level.
    Smoothed.resize(static_cast<std::size_t>(Length));
    for (std::int32_t X = 0; X < Length; ++X) {
        if (!Smooth) {
            Smoothed[X] = 4 * Gray[X];
            continue;
        }
        const std::int32_t Before = Gray[X > 0 ? X - 1 : 0];
        const std::int32_t After = Gray[X + 1 < Length ? X + 1 : X];
        Smoothed[X] = Before + 2 * Gray[X] + After;
    }

    // The step from pixel X to X + 1 sits on their common border, X + 1.
    const auto Step = [&](std::int32_t X) { return Smoothed[X + 1] - Smoothed[X]; };
    const double Least = 4.0 * Threshold;
    TEdgeCollector Collector(Row);
    std::int32_t X = 0;
    while (X < Length - 1) {
        const std::int32_t First = Step(X);
        if (First == 0) {
            ++X;
            continue;
        }
        const bool Rising = First > 0;
        std::int64_t Rise = 0;
        double Moment = 0;
        for (; X < Length - 1; ++X) {
            const std::int32_t D = Step(X);
            if (D == 0 || (D > 0) != Rising)
                break;
            Rise += D;
            Moment += static_cast<double>(X + 1) * D;
        }
        if (static_cast<double>(std::llabs(Rise)) >= Least)
            Collector.Add(!Rising, static_cast<float>(Moment / static_cast<double>(Rise)),
                          std::llabs(Rise));
    }
}

void MirrorEdges(const TEdgeRow& Row, TEdgeRow& Mirrored)
{
    Mirrored.Length = Row.Length;
    Mirrored.Edges.clear();
    // A row that ends dark begins dark in the mirror: an empty light run first.
    if (Row.Edges.size() % 2 == 1)
        Mirrored.Edges.push_back(0);
    for (auto Edge = Row.Edges.rbegin(); Edge != Row.Edges.rend(); ++Edge)
        Mirrored.Edges.push_back(Row.Length - *Edge);
}

namespace {

// The edges where the row crosses a reference level: Above(X) is how far
// pixel X lies above it. The row turns dark where it falls below the
// reference and goes on to lie Hysteresis below it, light the other way
// round; the edge lies where it crossed, between two pixels' centres.
template <typename TAbove>
void FindCrossings(std::int32_t Length, float Hysteresis, TAbove Above, TEdgeRow& Row)
{
    Row.Edges.clear();
    Row.Length = static_cast<float>(std::max(Length, 0));
    if (Length < 2)
        return;
    bool Dark = false;
    float Crossing = 0;
    float Previous = Above(0);
    if (Previous < -Hysteresis) {
        Dark = true;
        Row.Edges.push_back(0);
    }
    for (std::int32_t X = 1; X < Length; ++X) {
        const float Current = Above(X);
        if ((Previous >= 0) != (Current >= 0))
            Crossing = static_cast<float>(X) + 0.5f - Current / (Current - Previous);
        if (Dark ? Current > Hysteresis : Current < -Hysteresis) {
            Row.Edges.push_back(Crossing);
            Dark = !Dark;
        }
        Previous = Current;
    }
}

} // namespace

void FindEdgesAgainstLocalMean(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Radius,
                               float Hysteresis, std::vector<std::int32_t>& Sums, TEdgeRow& Row)
{
    if (Length < 2) {
        FindCrossings(Length, Hysteresis, [](std::int32_t) { return 0.0f; }, Row);
        return;
    }
    Sums.resize(static_cast<std::size_t>(Length) + 1);
    Sums[0] = 0;
    for (std::int32_t X = 0; X < Length; ++X)
        Sums[X + 1] = Sums[X] + Gray[X];
    FindCrossings(Length, Hysteresis, [&](std::int32_t X) {
        const std::int32_t First = std::max(X - Radius, 0), End = std::min(X + Radius + 1, Length);
        return static_cast<float>(Gray[X]) -
               static_cast<float>(Sums[End] - Sums[First]) / static_cast<float>(End - First);
    }, Row);
}

void FindEdgesAtLevel(const std::uint8_t* Gray, std::int32_t Length, float Level, float Hysteresis,
                      TEdgeRow& Row)
{
    FindCrossings(Length, Hysteresis,
                  [&](std::int32_t X) { return static_cast<float>(Gray[X]) - Level; }, Row);
}
