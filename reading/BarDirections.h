#pragma once

// Where a picture shows the texture of bars, and which way they point: where
// a symbol lies, its bars make many parallel edges, so in a small tile of it
// nearly all the change of gray level points one way (the tile's structure
// tensor is coherent), and its edges go both ways. Such tiles side by side,
// in a patch as large and as long as a symbol, are bars. A line that passes
// no bars pointing along it crosses no symbol squarely enough to read it, and
// need not be read; bars that lie beside no symbol read are a symbol not yet
// read.

#include "base/Types.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class TBarDirections {
  public:
    // The directions are told apart in steps of this many degrees, clockwise
    // from the rows, 0 to 180 - Step.
    static constexpr std::int32_t Step = 15;

    // The rows of gray levels of a picture to measure.
    class TRows {
      public:
        // The gray levels of row Y, valid until the next call.
        virtual const std::uint8_t* Row(std::int32_t Y) = 0;

      protected:
        ~TRows() = default;
    };
    // Measures the Width x Height gray levels of Rows, asking for every row
    // once, top to bottom, whether it measures it or not. Keeps its buffers:
    // measuring a picture no larger than the last allocates nothing.
    void Measure(TRows& Rows, std::int32_t Width, std::int32_t Height);

    // Whether lines at Angle degrees are the ones to read bars by: tiles of
    // patches of bars point their way, to the nearest step. Bars lie within
    // half a step of the lines of the step their tiles point nearest, which
    // cross them at least as squarely as lines a step further; where their
    // direction lies near halfway, or changes along them, tiles point both
    // ways. Always true when the picture measured is too small for its tiles
    // to tell.
    bool MayCross(std::int32_t Angle) const;

    // Whether the line from X0, Y0 to X1, Y1 (in the measured picture's
    // pixels), at Angle degrees (any), passes within a tile of a tile of bars
    // pointing within a step of Angle: a line that does not crosses no
    // symbol's bars squarely enough to read them. Always true when the
    // picture measured is too small to tell.
    bool MayCrossOnLine(std::int32_t Angle, double X0, double Y0, double X1, double Y1);

    // Whether a patch of bars as large as the smallest symbol lies mostly
    // outside Places (in the measured picture's pixels). False when the
    // picture is too small to tell.
    bool AnyBarsOutside(std::span<const TRect> Places) const;

  private:
    static constexpr std::int32_t Directions = 180 / Step;
    // Whether two tiles' directions are both bars and within a step.
    static bool Alike(std::int8_t A, std::int8_t B);
    // The direction nearest Angle degrees, any.
    static std::int8_t NearestDirection(std::int32_t Angle);
    // Whether the patch of tiles of bars is as long as a symbol, across its bars.
    bool LongEnough(std::span<const std::int64_t> Patch) const;
    // Calls Visit(index) for each tile beside tile (Across, Down).
    template <typename TVisit>
    void ForEachBeside(std::int64_t Across, std::int64_t Down, TVisit Visit) const;

    // Gathers the tiles whose edges go both ways into patches, each tile
    // beside another pointing within a step of it, and tells which are bars.
    void FindPatches();
    // Whether the tile lies in a patch of bars.
    bool InBars(std::size_t Tile) const;

    // The tiles of patches of bars, by direction.
    std::array<std::int32_t, Directions> FTiles{};
    struct TPatch {
        std::size_t Begin, End; // its tiles in FPatchTiles
        bool Bars;              // as large and as long as a symbol's
    };
    std::vector<TPatch> FPatches;
    std::vector<std::int64_t> FPatchTiles;
    std::vector<std::int32_t> FPatchOf; // each tile's patch, or -1
    // Each tile's direction, or a negative number where it holds no bars;
    // tile (Across, Down) at Across * FTilesDown + Down.
    std::vector<std::int8_t> FDirection;
    std::vector<bool> FBothWays; // whether each tile's edges go both ways, as bars' do
    // For each direction, once asked for, whether each tile lies within a
    // tile of a tile of bars pointing within a step of it.
    std::array<std::vector<bool>, Directions> FNear;
    std::array<bool, Directions> FNearMade{};
    std::int64_t FTilesAcross = 0, FTilesDown = 0;
    bool FTold = false; // whether the picture was large enough
    std::vector<std::uint8_t> FAbove, FAt, FBelow;
    struct TTensor {
        std::int64_t XX = 0, YY = 0, XY = 0;
        std::int64_t X = 0, Y = 0, Size = 0; // sums of the gradients, and of their sizes
        std::int32_t Samples = 0;
    };
    std::vector<TTensor> FTensors; // of a row of tiles
    // The tile's direction, to the nearest step, or a negative number where
    // it holds no bars.
    static std::int8_t DirectionOf(const TTensor& Tile);
    static bool BothWays(const TTensor& Tile);
};
