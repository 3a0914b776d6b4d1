#pragma once

// The edges of a row of gray levels, found three ways: at the slopes where it
// rises or falls, where it crosses the mean of its neighbourhood, and where it
// crosses a fixed level. Each way gives a TEdgeRow, which the symbol finders
// of TolerantRow.h read alike.

#include <cstdint>
#include <vector>

// The edges of a row, where it turns from light to dark or back, at sub-pixel
// positions measured from the row's left end (0 is the left edge of the first
// pixel, Length the right edge of the last). The edges divide the row into
// Edges.size() + 1 runs; run 0 is light (of width 0 when the row begins dark),
// so even runs are light and odd runs are dark.
struct TEdgeRow {
    std::vector<float> Edges;
    float Length = 0;
    // How far the row, at its start and at its end, is paper taken to lie
    // beyond a picture's edge rather than pixels seen: it may complete a
    // symbol's quiet zone, but what it hides may go on.
    float PaperBefore = 0, PaperAfter = 0;

    std::int32_t RunCount() const { return static_cast<std::int32_t>(Edges.size()) + 1; }
    float RunStart(std::int32_t Run) const { return Run == 0 ? 0.0f : Edges[Run - 1]; }
    float RunEnd(std::int32_t Run) const { return Run == RunCount() - 1 ? Length : Edges[Run]; }
    float RunWidth(std::int32_t Run) const { return RunEnd(Run) - RunStart(Run); }
};

// A slope of a row of gray levels: a maximal stretch of it that rises or falls
// at every pixel. Rise is how many gray levels it rises (negative when it
// falls); Moment sums each step's rise times its place, the border between
// its two pixels.
struct TSlope {
    std::int64_t Moment;
    std::int32_t Rise;

    // The centre of its steps, and how many gray levels it rises or falls.
    float Position() const { return static_cast<float>(static_cast<double>(Moment) / Rise); }
    std::int32_t Strength() const { return Rise < 0 ? -Rise : Rise; }
};

// The slopes of Gray[0 .. Length - 1] that rise or fall by at least Least gray
// levels, left to right, into Slopes. Stretches holds the function's own
// work, kept between calls: a row no longer than the last allocates nothing.
void FindSlopes(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Least,
                std::vector<TSlope>& Slopes, std::vector<std::int32_t>& Stretches);
inline void FindSlopes(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Least,
                       std::vector<TSlope>& Slopes)
{
    std::vector<std::int32_t> Stretches;
    FindSlopes(Gray, Length, Least, Slopes, Stretches);
}

// The edges of a row of Length pixels whose slopes are Slopes: each slope of
// at least Threshold gray levels is one edge; of two neighbouring edges the
// same way (a step interrupted by a ripple too small to count) the stronger
// stands. Into Row, replacing what it held.
void EdgesOfSlopes(const std::vector<TSlope>& Slopes, std::int32_t Length, float Threshold,
                   TEdgeRow& Row);

// The widest radius of a local mean: its sums are worked out in whole numbers
// times a multiple of every window's size, which must fit 32 bits.
inline constexpr std::int32_t MaxLocalMeanRadius = 4;

// The edges of Gray[0 .. Length - 1] where it crosses the mean of the pixels
// within Radius of each (0 <= Radius <= MaxLocalMeanRadius): the row turns
// dark when it has gone more than Hysteresis gray levels below that mean,
// light when as far above, and the edge lies where it last crossed the mean:
// on the straight line between the centres of the pixels either side (a pixel
// on the mean counts as above it), or at 0 when it has not crossed since the
// row began. Into Row, replacing what it held. Above is a scratch buffer.
void FindEdgesAgainstLocalMean(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Radius,
                               float Hysteresis, std::vector<std::int32_t>& Above, TEdgeRow& Row);

// The edges of Gray[0 .. Length - 1] where it crosses Level, a whole or a half
// gray level (halfway between two levels), each counted once the row has gone
// more than Hysteresis beyond it and placed as FindEdgesAgainstLocalMean
// places a crossing of its mean. Into Row, replacing what it held.
void FindEdgesAtLevel(const std::uint8_t* Gray, std::int32_t Length, float Level, float Hysteresis,
                      TEdgeRow& Row);

// The mirror image of Row, into Mirrored: the same runs right to left, still
// beginning with a light run.
void MirrorEdges(const TEdgeRow& Row, TEdgeRow& Mirrored);

// The same edges with light and dark exchanged, into Inverted: the row of a
// symbol printed light on dark, whose bars are the row's light runs.
void InvertEdges(const TEdgeRow& Row, TEdgeRow& Inverted);
