#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A row of binarised cells (one a pixel, left to right; 0 light, non-zero dark)
// or of run widths (one a run, 1 to 255 cells). After TrimBarcodeData and
// ToRunLengths the widths begin and end with a bar: even indexes are bars, odd
// indexes are spaces, and the count is odd.
using TBarcodeData = std::vector<std::uint8_t>;

enum class TSymbology { Jan, Code39 };

// The kinds of symbol a row holds. JAN's family: EAN-13 (UPC-A is one whose
// first digit is 0), EAN-8, UPC-E (its text the eight digits printed: number
// system, six digits, check digit).
enum class TSymbolKind : std::uint8_t { Ean13, Ean8, UpcE, Code39 };

// A set of kinds, one bit each (1 << kind).
using TSymbolKinds = std::uint8_t;
constexpr TSymbolKinds KindBit(TSymbolKind Kind)
{
    return static_cast<TSymbolKinds>(1u << static_cast<unsigned>(Kind));
}
inline constexpr TSymbolKinds JanFamily =
    KindBit(TSymbolKind::Ean13) | KindBit(TSymbolKind::Ean8) | KindBit(TSymbolKind::UpcE);
inline constexpr TSymbolKinds EveryKind = JanFamily | KindBit(TSymbolKind::Code39);

// The kinds a symbology's tolerant reading reads: JAN's family, or CODE39.
constexpr TSymbolKinds KindsOf(TSymbology Symbology)
{
    return Symbology == TSymbology::Jan ? JanFamily : KindBit(TSymbolKind::Code39);
}

// The name a person knows a symbol of Kind reading Text by: "EAN-13",
// "UPC-A" (an EAN-13 whose first digit is 0), "EAN-8", "UPC-E" or "Code 39".
const char* SymbolKindName(TSymbolKind Kind, std::string_view Text);

// Rows are passed read-only as the address of the first cell and the highest
// index (length - 1; -1 for an empty row, whose address is then not read).

// Copies the cells from the first to the last dark cell of the row into Trimmed
// (replacing what it held) and returns true. A row without a dark cell returns
// false with the "not barcode data" message and leaves Trimmed unchanged. The
// message is not touched on success.
bool TrimBarcodeData(const std::uint8_t* Data, std::int32_t HighIndex, TBarcodeData& Trimmed,
                     std::string& Message);

// Replaces Widths by the lengths of the runs of equal cells and returns their
// number. Raises ERangeError for an empty row or a run of 256 or more cells.
std::int32_t ToRunLengths(const TBarcodeData& Cells, TBarcodeData& Widths);

// Decodes the row as one JAN (EAN-13) symbol that fills the trimmed row. On
// success Text holds the 13 digits, the check digit not verified, and Message
// is untouched. On failure Message names the first test that failed and Text
// carries no result. A run of 256 or more equal cells raises ERangeError.
bool ReadJan(const std::uint8_t* Data, std::int32_t HighIndex, std::string& Text,
             std::string& Message);

// Whether Digits are 13 digits whose last is the EAN-13 check digit of the rest.
bool JanCheckDigitIsValid(std::string_view Digits);

// The stable code of a failure message (decode/Messages.h), for scripts that
// must not match the Japanese text. The exact decoders': "no-dark-pixel",
// "jan-run-count", "jan-left-guard", "jan-prefix", "jan-centre-guard",
// "jan-right-character", "jan-right-guard", "code39-run-count",
// "code39-too-short", "code39-not-wide-enough", "code39-too-wide",
// "code39-balance", "code39-start" or "code39-stop"; tolerant reading's also
// "left-quiet-zone", "right-quiet-zone", "code39-character-width",
// "code39-character", "jan-check-digit", "rows-disagree", "rows-unconfirmed"
// or "unconfirmed". Empty for any other text.
std::string_view FailureReason(std::string_view Message);

// The first JAN digit whose row of left-half parities (0 odd, 1 even) equals
// Parity[0..HighIndex], or '\0' when no row does.
char FindJanPrefix(const std::int32_t* Parity, std::int32_t HighIndex);

// Decodes the row as one CODE39 symbol from its start to its stop character "*",
// the only "*" after the start: a row that holds another, such as two symbols
// side by side, fails with the stop message.
// On success Text holds the characters between them and Message is untouched.
// On failure Message names the first test that failed; Text is left as it came
// in, except after a start or stop failure, where it holds every character read.
// A run of 256 or more equal cells raises ERangeError.
bool ReadCode39(const std::uint8_t* Data, std::int32_t HighIndex, std::string& Text,
                std::string& Message);
