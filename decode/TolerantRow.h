#pragma once

// Tolerant reading of one row: finds and decodes every JAN (EAN-13) or CODE39
// symbol that lies anywhere in a row of gray levels, in either direction, on
// pictures that are blurred, scaled by any factor, unevenly lit or printed
// grey on grey. Shares nothing with the exact decoders but their tables.

#include "decode/BlurredJan.h"
#include "decode/Edges.h"
#include "decode/ReadBarcode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A symbol found on a row. Left and Right are its outer edges (the first and
// the last bar's, its add-on's included) in the row's coordinates, whichever
// way it was read.
struct TRowSymbol {
    std::string Text;
    float Left = 0, Right = 0;
    bool Reversed = false; // read right to left: the symbol is upside down
    bool Inverted = false; // printed light on dark
    TSymbolKind Kind = TSymbolKind::Ean13;
    std::string AddOn; // the digits of a JAN symbol's add-on, 2 or 5; empty without one
};

// The test that stopped an attempt to read a symbol, in the order an attempt
// makes them: JAN's from LeftDigit to CheckDigit, CODE39's from NoStopCharacter
// to NoCharacters; the quiet zones are both symbologies'. A start whose quiet
// zone the line's start cuts is tried only for a trace; it stops at
// LeftQuietZone when it passes every other test (a symbol cut at its start),
// and is no attempt otherwise.
enum class TRowStop : std::uint8_t {
    None,       // no attempt began
    NoContrast, // the row is one shade
    LeftQuietZone,
    LeftDigit,  // At: which, 1 to 6
    FirstDigit, // the left half's parities name no first digit
    CentreGuard,
    RightDigit, // At: which, 1 to 6
    RightGuard,
    RightQuietZone,
    CheckDigit,
    NoStopCharacter, // the row ends before a stop character
    WideGap,         // At: the character after a gap as wide as a quiet zone
    CharacterWidth,  // At: the character not as wide as the one before
    NoPattern,       // At: the character whose widths match no pattern
    NoCharacters,    // nothing between start and stop
    Read,
};

// How the most promising attempt on a row went, for a person asking why a
// picture does not read: the edge threshold, where the symbol's start was
// found, each character's match distance, and the test that stopped it.
struct TRowTrace {
    bool Found = false; // whether any start was found (for JAN, a left guard)
    // Whether the attempt read enough to be sure a symbol is there: for JAN
    // its left half and centre guard, for CODE39 its start and a character.
    bool Recognised = false;
    // The characters read when the attempt was recognised (for JAN, the first
    // digit and the left half's), as many as fit; for telling two symbols at
    // one place apart.
    std::array<char, 8> Seen{};
    TSymbolKind Kind = TSymbolKind::Ean13; // of the symbol attempted
    float Threshold = 0;                   // least gray-level step counted as an edge
    std::int32_t EdgeCount = 0;
    bool Reversed = false;
    float Start = 0, End = 0; // outer edges of the start and of the last run examined
    float Module = 0;         // module (JAN) or narrow element (CODE39) width, in pixels
    struct TCharacter {
        char Character; // '?' when no pattern matched
        float Distance; // how far the widths lie from the pattern; 0 is a perfect match
    };
    // Only in a detailed trace: a trace kept for its stop alone allocates nothing.
    std::vector<TCharacter> Characters;
    bool Detailed = true;
    TRowStop Stop = TRowStop::None;
    std::int32_t StopAt = 0;    // the digit or character the stop names, from 1
    std::int32_t Progress = -1; // how far the attempt got; the best attempt has the most

    // An empty trace of the same detail, for the next attempt.
    TRowTrace Fresh() const
    {
        TRowTrace Trace;
        Trace.Detailed = Detailed;
        return Trace;
    }
};

// What one attempt records of itself: into a trace when one is kept;
// otherwise nothing, so that reading without a trace costs nothing.
class TAttemptTrace {
  public:
    explicit TAttemptTrace(TRowTrace* Trace) : FTrace(Trace) {}

    bool Kept() const { return FTrace != nullptr; }

    // A start of a Kind symbol was found between Start and End. Without a quiet zone before
    // it (QuietBefore false) the attempt is recorded only if it stops at
    // TRowStop::LeftQuietZone.
    void Begin(float Start, float End, float Module, TSymbolKind Kind, bool QuietBefore = true)
    {
        if (!FTrace)
            return;
        FTrace->Found = true;
        FTrace->Kind = Kind;
        FTrace->Start = Start;
        FTrace->End = End;
        FTrace->Module = Module;
        FTrace->Progress = 0;
        FProvisional = !QuietBefore;
    }
    void Reached(float End)
    {
        if (FTrace)
            FTrace->End = End;
    }
    void Character(char Character, float Distance)
    {
        if (FTrace && FTrace->Detailed)
            FTrace->Characters.push_back({Character, Distance});
    }
    void Advance()
    {
        if (FTrace)
            ++FTrace->Progress;
    }
    void Recognised(std::string_view Seen = {})
    {
        if (!FTrace)
            return;
        FTrace->Recognised = true;
        const std::size_t Kept = std::min(Seen.size(), FTrace->Seen.size());
        std::copy_n(Seen.begin(), Kept, FTrace->Seen.begin());
        std::fill(FTrace->Seen.begin() + static_cast<std::ptrdiff_t>(Kept), FTrace->Seen.end(),
                  '\0');
    }
    // Records the test that stopped the attempt; false, for `return Fail(...)`.
    bool Fail(TRowStop Stop, std::int32_t At = 0)
    {
        if (!FTrace)
            return false;
        if (FProvisional && Stop != TRowStop::LeftQuietZone) {
            *FTrace = FTrace->Fresh();
            return false;
        }
        FTrace->Stop = Stop;
        FTrace->StopAt = At;
        return false;
    }
    void Read()
    {
        if (FTrace)
            FTrace->Stop = TRowStop::Read;
    }

  private:
    TRowTrace* FTrace;
    bool FProvisional = false;
};

// Blank paper that a row goes on as beyond its ends: Before pixels before its
// first pixel, of gray level LevelBefore, and After beyond its last, of
// LevelAfter. A row that reaches the picture's edge goes on as the paper the
// picture lies on, so that a symbol printed up to the edge still has its
// quiet zone.
struct TPaper {
    std::int32_t Before = 0, After = 0;
    std::uint8_t LevelBefore = 255, LevelAfter = 255;
};

// The dark and light levels of a row of Length gray levels with its Paper
// (of no pixels where it counts fewer than none), counting the paper's
// pixels at its levels: the least level at or below which lie more than one
// in a hundred of all the pixels (255 where no lower one does), and the
// greatest at or above which as many lie (0 where no higher one does).
std::pair<std::int32_t, std::int32_t> DarkAndLightLevels(const std::uint8_t* Gray,
                                                         std::int32_t Length, const TPaper& Paper);

// How a row is read: by its edges, or by fitting a model of a blurred EAN-13
// to its gray levels where blur has run the bars together and no edge finder
// divides them (TBlurredJanReader: EAN-13 alone, far slower, for the few
// lines read where nothing else reads).
enum class TRowReading : std::uint8_t { Edges, BlurredModel };

// A stretch of a row, From to To in its positions; by default all of it.
struct TStretch {
    float From = -std::numeric_limits<float>::infinity();
    float To = std::numeric_limits<float>::infinity();
};

// Reads rows of gray levels. Keeps its buffers between calls, so that reading
// rows of similar length allocates nothing after the first.
class TTolerantRowReader {
  public:
    // Every symbol of Symbology (for JAN, its family: EAN-13, EAN-8, UPC-E)
    // found on the row of Length gray levels (0 black, 255 white) and the Paper around it, left to
    // right then right to left, each at most once; a symbol is returned only when all its
    // characters, its guards and its quiet zones pass, and for JAN its check digit. Positions are
    // the row's own (0 is the left edge of its first pixel). When Trace is given it describes the
    // most promising attempt. Never raises for any row; Length <= 0 reads nothing.
    // Read How says: by the model, only an EAN-13 among Kinds is read, only
    // where it overlaps Seen, and Trace is not told.
    const std::vector<TRowSymbol>& Read(const std::uint8_t* Gray, std::int32_t Length,
                                        TSymbology Symbology, TRowTrace* Trace = nullptr,
                                        TPaper Paper = {}, TRowReading How = TRowReading::Edges,
                                        TStretch Seen = {});
    // The same for the symbols of Kinds.
    const std::vector<TRowSymbol>& Read(const std::uint8_t* Gray, std::int32_t Length,
                                        TSymbolKinds Kinds, TRowTrace* Trace = nullptr,
                                        TPaper Paper = {}, TRowReading How = TRowReading::Edges,
                                        TStretch Seen = {});

  private:
    // The row with as much of its paper as its edges depend on.
    std::vector<std::uint8_t> FWork;
    TEdgeRow FEdges, FMirrored, FInverted, FInvertedMirrored;
    std::vector<TSlope> FSlopes;
    std::vector<std::int32_t> FStretches; // FindSlopes's own
    std::vector<std::int32_t> FAbove;
    std::vector<TRowSymbol> FFound;
    TBlurredJanReader FBlurred;
};

// Every symbol on the edge row read left to right, appended to Found with
// Reversed false; Trace, when given, is replaced by a better attempt. JAN's
// finder reads the kinds of its family in Kinds.
void FindJanSymbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace,
                    TSymbolKinds Kinds = JanFamily);
void FindCode39Symbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace);
