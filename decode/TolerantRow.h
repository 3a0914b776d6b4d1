#pragma once

// Tolerant reading of one row: finds and decodes every JAN (EAN-13) or CODE39
// symbol that lies anywhere in a row of gray levels, in either direction, on
// pictures that are blurred, scaled by any factor, unevenly lit or printed
// grey on grey. Shares nothing with the exact decoders but their tables.

#include "decode/Edges.h"
#include "decode/ReadBarcode.h"

#include <cstdint>
#include <string>
#include <vector>

// A symbol found on a row. Left and Right are its outer edges (the first and
// the last bar's) in the row's coordinates, whichever way it was read.
struct TRowSymbol {
    std::string Text;
    float Left = 0, Right = 0;
    bool Reversed = false; // read right to left: the symbol is upside down
};

// How the most promising attempt on a row went, for a person asking why a
// picture does not read: the edge threshold, where the symbol's start was
// found, each character's match distance, and the test that stopped it.
struct TRowTrace {
    bool Found = false;  // whether any start with a quiet zone was found
    float Threshold = 0; // least gray-level step counted as an edge
    std::int32_t EdgeCount = 0;
    bool Reversed = false;
    float Start = 0, End = 0; // outer edges of the start and of the last run examined
    float Module = 0;         // module (JAN) or narrow element (CODE39) width, in pixels
    struct TCharacter {
        char Character; // '?' when no pattern matched
        float Distance; // how far the widths lie from the pattern; 0 is a perfect match
    };
    std::vector<TCharacter> Characters;
    std::string Verdict;        // "read" or the test that failed
    std::int32_t Progress = -1; // how far the attempt got; the best attempt has the most
};

// What one attempt records of itself: into a trace when one is kept;
// otherwise nothing, and no text is built, so that reading without a trace
// allocates nothing.
class TAttemptTrace {
  public:
    explicit TAttemptTrace(TRowTrace* Trace) : FTrace(Trace) {}

    // A start with a quiet zone was found between Start and End.
    void Begin(float Start, float End, float Module)
    {
        if (!FTrace)
            return;
        FTrace->Found = true;
        FTrace->Start = Start;
        FTrace->End = End;
        FTrace->Module = Module;
        FTrace->Progress = 0;
    }
    void Reached(float End)
    {
        if (FTrace)
            FTrace->End = End;
    }
    void Character(char Character, float Distance)
    {
        if (FTrace)
            FTrace->Characters.push_back({Character, Distance});
    }
    void Advance()
    {
        if (FTrace)
            ++FTrace->Progress;
    }
    // Records the verdict that Verdict() returns; false, for `return Fail(...)`.
    template <typename TVerdict> bool Fail(const TVerdict& Verdict)
    {
        if (FTrace)
            FTrace->Verdict = Verdict();
        return false;
    }
    void Read()
    {
        if (FTrace)
            FTrace->Verdict = "read";
    }

  private:
    TRowTrace* FTrace;
};

// Blank paper that a row goes on as beyond its ends: Before pixels before its
// first pixel and After beyond its last, all of gray level Level. A row that
// reaches the picture's edge goes on as the paper the picture lies on, so that
// a symbol printed up to the edge still has its quiet zone.
struct TPaper {
    std::int32_t Before = 0, After = 0;
    std::uint8_t Level = 255;
};

// Reads rows of gray levels. Keeps its buffers between calls, so that reading
// rows of similar length allocates nothing after the first.
class TTolerantRowReader {
  public:
    // Every symbol of Symbology found on the row of Length gray levels (0 black,
    // 255 white) and the Paper around it, left to right then right to left,
    // each at most once; a symbol is returned only when all its characters, its
    // guards and its quiet zones pass, and for JAN its check digit. Positions
    // are the row's own (0 is the left edge of its first pixel). When Trace is
    // given it describes the most promising attempt. Never raises for any row;
    // Length <= 0 reads nothing.
    const std::vector<TRowSymbol>& Read(const std::uint8_t* Gray, std::int32_t Length,
                                        TSymbology Symbology, TRowTrace* Trace = nullptr,
                                        TPaper Paper = {});

  private:
    // The row with as much of its paper as its edges depend on.
    std::vector<std::uint8_t> FWork;
    TEdgeRow FEdges, FMirrored;
    std::vector<TSlope> FSlopes;
    std::vector<std::int32_t> FAbove;
    std::vector<TRowSymbol> FFound;
};

// Every symbol on the edge row read left to right, appended to Found with
// Reversed false; Trace, when given, is replaced by a better attempt.
void FindJanSymbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace);
void FindCode39Symbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace);
