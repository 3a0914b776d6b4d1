#pragma once

#include "base/Types.h"
#include "decode/ReadBarcode.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A picture as the reader sees it: its size, and its rows of 24-bit pixels
// (blue, green, red), counted from the top, given one at a time on request so
// that a caller holding the picture in another form converts only the row read.
struct TPixelRows {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::function<const std::uint8_t*(std::int32_t Y)> Row; // 0 <= Y < Height
    // Row Y's gray levels, the same as GrayRow gives from Row(Y), for a caller
    // that has them for less; when empty, the tolerant reader works them out
    // from Row. Valid until the next call of either.
    std::function<const std::uint8_t*(std::int32_t Y)> GrayLevels = {};
};

// The row through the vertical middle of Rect: Top + (Bottom - Top) / 2,
// rounded toward zero. Raises EIntOverflow when that leaves the 32-bit range.
std::int32_t MiddleRow(const TRect& Rect);

// Where a tolerant read found its symbol, in the picture's pixels.
struct TTolerantFind {
    bool FromColumns = false; // read along columns: the symbol stands upright
    bool Reversed = false;    // read right to left, or bottom to top along columns
    bool Inverted = false;    // printed light on dark
    // The rows (columns when FromColumns) that agreed, in reading order.
    std::vector<std::int32_t> Lines;
    std::int32_t Start = 0, End = 0; // the columns (rows) the symbol spans: Start to End - 1
    // The angle of the lines that read it, in degrees clockwise from the rows:
    // 0, 90 for columns, or another; Lines, Start and End mean rows and
    // columns only at 0 and 90.
    std::int32_t Angle = 0;
    TRect Place{}; // the picture's pixels the symbol covers, as far as the lines saw it
    TSymbolKind Kind = TSymbolKind::Ean13;
    std::string AddOn; // a JAN symbol's add-on, 2 or 5 digits, where one was read
};

// A symbol a tolerant read found, and where.
struct TFoundSymbol {
    std::string Text;
    TTolerantFind Find;
};

struct TSelectionRead {
    enum class TStatus {
        NothingToScan, // no columns left after clamping, or the middle row outside the picture
        Decoded,       // Text is the decoded text
        NotDecoded,    // Text is the decoder's failure message, or the range check's
        Error,         // Text is the message of another error: integer overflow, out of memory
    };
    TStatus Status = TStatus::NothingToScan;
    std::string Text;
    std::int32_t Left = 0, Right = 0;      // the clamped edges
    std::int32_t Row = 0;                  // the sampled row, when one was
    std::optional<TTolerantFind> Tolerant; // set when a tolerant read decoded the text
    // Of a tolerant read of every symbol: each one found, top to bottom, then
    // left to right; the first is also Text and Tolerant.
    std::vector<TFoundSymbol> Symbols;
    // A short fixed English code for the outcome, for scripts: "decoded",
    // "nothing-to-scan", a decoder's failure code (FailureReason),
    // "range-error", "rows-disagree", "jan-check-digit", "integer-overflow",
    // "out-of-memory", or "error" for any other error.
    std::string_view Reason = "nothing-to-scan";
};

// Reads the selection as the window's result box shows it: clamps Left to 0
// and Right to the picture's width, samples the middle row over the columns
// Left to Right - 1 into Cells and decodes them. The range error raised while
// sampling or decoding is reported as NotDecoded with its message, as the
// result box shows it; other errors of class Exception, and running out of
// memory, are caught and reported as Error. Cells is
// reused, so a caller that keeps it allocates nothing when sizes repeat.
TSelectionRead ReadSelection(const TPixelRows& Picture, const TRect& Selection,
                             TSymbology Symbology, TBarcodeData& Cells);
