#pragma once

// Small encoders for synthetic test rows, written from the symbologies' published
// bit patterns rather than from the decoder's tables, so that a wrong table in
// the decoder cannot be mirrored here.

#include "decode/ReadBarcode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TestSupport {

using TRuns = std::vector<int>; // run widths, the first a bar

// The 95 modules of an EAN-13 symbol ('1' dark, '0' light), guards included.
std::string JanModules(std::string_view ThirteenDigits);

// The 67 modules of an EAN-8 symbol, guards included.
std::string Ean8Modules(std::string_view EightDigits);

// The 51 modules of a UPC-E symbol of eight digits (number system 0 or 1, six
// digits, check digit), its guards included.
std::string UpcEModules(std::string_view EightDigits);

// The modules of a 2- or 5-digit add-on, its guard included (not the gap
// before it).
std::string AddOnModules(std::string_view Digits);

// The widths of the runs of equal characters in a module string, times Scale.
TRuns RunsOfModules(std::string_view Modules, int Scale = 1);

// The 59 run widths of an EAN-13 symbol at Scale pixels a module.
TRuns JanRuns(std::string_view ThirteenDigits, int Scale = 1);

// The run widths of a Code 39 symbol, Text including its start and stop "*":
// Thin and Thick pixels for narrow and wide elements, Gap pixels between characters.
TRuns Code39Runs(std::string_view Text, int Thin, int Thick, int Gap);

// Cells for runs (bar first), with Margin light cells on both sides.
TBarcodeData CellsOfRuns(const TRuns& Runs, int Margin = 10);

// The runs in reverse order, as a row read from right to left.
TRuns Reversed(TRuns Runs);

// The EAN-13 check digit of the first twelve digits.
char JanCheckDigit(std::string_view TwelveDigits);

// How a synthetic row is printed and seen.
struct TPrint {
    double Module = 3; // pixels a module (or a narrow element)
    double Blur = 0;   // Gaussian sigma, pixels
    int Ink = 0, Paper = 255;
    double Before = 40, After = 40; // light margins, in modules
};

// Gray levels of a row holding Runs (bar first, in modules), drawn at any
// scale with each pixel the average of what it covers, then blurred; Extra
// are more dark stretches, in pixels.
std::vector<std::uint8_t> GrayOf(const TRuns& Runs, const TPrint& Print,
                                 const std::vector<std::pair<double, double>>& Extra = {});

} // namespace TestSupport
