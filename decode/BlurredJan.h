#pragma once

// EAN-13 symbols on a row blurred so far that their edges are lost: the bars
// have run together into a grey ripple that no threshold divides, while the
// ripple still holds the symbol. Each candidate stretch between two quiet
// zones is read by fitting a model of the symbol to the gray levels: its
// modules laid out between its guards, blurred as the guards show, against
// the light and dark levels the guards show. A digit is the pattern that
// explains its stretch best; the text is given only when every digit is
// explained clearly better than by any other pattern, the fit as a whole is
// close, the parities name a first digit and the check digit holds.

#include "decode/Edges.h"

#include <cstdint>
#include <vector>

struct TRowSymbol;

class TBlurredJanReader {
  public:
    // Every EAN-13 symbol read on Gray[0 .. Length - 1] (0 black, 255 white)
    // that overlaps the stretch From .. To, left to right and then right to
    // left (Reversed), appended to Found, its place in the row's positions;
    // Edges are the row's edges found with a low threshold, which show where
    // its quiet zones lie. Never raises.
    void Read(const std::uint8_t* Gray, std::int32_t Length, const TEdgeRow& Edges,
              std::vector<TRowSymbol>& Found, float From, float To);

  private:
    void ReadWay(const TEdgeRow& Edges, bool Reversed, float From, float To,
                 std::vector<TRowSymbol>& Found);
    // The row with every By pixels averaged into one.
    const std::vector<float>& Binned(std::int32_t By);

    std::vector<float> FRow, FBinned;
    std::int32_t FBinnedBy = 1; // what FBinned holds
    TEdgeRow FMirrored;
};
