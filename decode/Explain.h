#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Lines that show how a decoder sees a row, for a person looking for the test
// that failed and where: the run widths of the trimmed row (B bar, S space),
// then for JAN the normalised widths and each group's value with the digit and
// set it names, for CODE39 the references and each character's elements (n
// narrow, w wide, ? neither) with its value. Never raises: a run too long for
// a width is reported as a line.
std::vector<std::string> ExplainJan(const std::uint8_t* Data, std::int32_t HighIndex);
std::vector<std::string> ExplainCode39(const std::uint8_t* Data, std::int32_t HighIndex);

struct TRowTrace;

// Lines that show how the tolerant reader saw its most promising line: the
// edge threshold, where the symbol's start was found, each character with its
// match distance, and the test that stopped it (or "read"). Positions are
// columns, or rows when the line was a column (AlongColumn).
std::vector<std::string> ExplainTrace(const TRowTrace& Trace, bool AlongColumn);

// The test that stopped the trace's attempt, in words ("right digit 5"), or
// "read".
std::string TraceVerdict(const TRowTrace& Trace);
