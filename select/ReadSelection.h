#pragma once

#include "decode/ReadBarcode.h"
#include "toolkit/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Rows of 24-bit pixels (blue, green, red), rows counted from the top.
struct TPixelRows {
    const std::uint8_t* First = nullptr; // row 0
    std::ptrdiff_t Stride = 0;           // bytes from one row to the next
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    const std::uint8_t* Row(std::int32_t Y) const { return First + Stride * Y; }
};

enum class TSymbology { Jan, Code39 };

// The row through the vertical middle of Rect: Top + (Bottom - Top) / 2,
// rounded toward zero. Raises EIntOverflow when that leaves the 32-bit range.
std::int32_t MiddleRow(const TRect& Rect);

struct TSelectionRead {
    enum class TStatus {
        NothingToScan, // no columns left after clamping, or the middle row outside the picture
        Decoded,       // Text is the decoded text
        NotDecoded,    // Text is the decoder's failure message
        Error,         // Text is the message of the error raised while sampling or decoding
    };
    TStatus Status = TStatus::NothingToScan;
    std::string Text;
    std::int32_t Left = 0, Right = 0; // the clamped edges
    std::int32_t Row = 0;             // the sampled row, when one was
};

// Reads the selection as the window's result box shows it: clamps Left to 0
// and Right to the picture's width, samples the middle row over the columns
// Left to Right - 1 into Cells and decodes them. Errors of class Exception
// raised while sampling or decoding are caught and reported as Error. Cells is
// reused, so a caller that keeps it allocates nothing when sizes repeat.
TSelectionRead ReadSelection(const TPixelRows& Picture, const TRect& Selection,
                             TSymbology Symbology, TBarcodeData& Cells);
