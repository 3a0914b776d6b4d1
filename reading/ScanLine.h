#pragma once

#include "decode/ReadBarcode.h"

#include <cstdint>

// Binarises the pixels Left .. Right - 1 of one row of 24-bit pixels (blue,
// green, red) into Cells: one cell a column, 1 dark and 0 light. A pixel is dark
// when the gray level 0.289 R + 0.586 G + 0.114 B, rounded to the nearest
// integer as the x87 extended format rounds it, is below 127.
//
// The row is treated as 32768 bytes: a column beyond 10921 raises ERangeError
// once the cells of the columns before it have been written. Cells is resized,
// not recreated, so a caller that keeps it allocates nothing when sizes repeat.
// The caller guarantees 0 <= Left and Right <= the row's width; Right <= Left
// leaves Cells empty.
// The columns the sampler can read: it reads no pixel at or beyond this column.
inline constexpr std::int32_t SampledColumns = 10922;

void SampleScanLine(const std::uint8_t* Row, std::int32_t Left, std::int32_t Right,
                    TBarcodeData& Cells);
