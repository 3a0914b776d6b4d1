#pragma once

#include "decode/TolerantRow.h"
#include "reading/BarDirections.h"
#include "reading/ReadSelection.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TTolerantOptions {
    // When no row reads, read the columns too (an upright symbol). Columns,
    // and lines at other angles, are read only where the selection shows
    // bars pointing their way (TBarDirections).
    bool Columns = false;
    // When neither rows nor columns read, read lines at every 15 degrees
    // between (a symbol at any angle). Needs Columns.
    bool Angles = false;
    bool Explain = false; // keep the trace of the most promising line
    // Read lines across the whole selection and give every symbol that counts
    // (TSelectionRead::Symbols): for a selection that may hold several
    // symbols, such as a whole picture. A sample of the lines is read first;
    // only when something it read does not count are the others read and
    // counted too. Rows that pass no bars are left to the median rows, and
    // the search goes on past a symbol read only while the selection shows
    // bars beside every symbol read, or lines saw a symbol that none read.
    bool All = false;
    // The kinds of symbol to read; none: the symbology's own (JAN's family,
    // or CODE39). The exact reading, whose message stands where no line held
    // a symbol, reads the symbology passed.
    TSymbolKinds Kinds = 0;
};

// Tolerant reading of a selection: many rows of it, from its middle row
// outward, each searched for symbols in both directions, until one text is
// read the same at the same place on two rows. Keeps its buffers between
// reads: reading selections of a similar size into a kept result allocates
// nothing once a read has found what the next ones find (the texts of JAN and
// of CODE39 up to 15 characters; a longer CODE39 text is copied per line).
class TTolerantReader {
  public:
    // Reads the selection's rows Top to Bottom - 1 (the row Top alone when
    // Bottom <= Top), over the columns Left to Right - 1 clamped to the
    // picture. A text counts when it is read on two rows at overlapping places
    // (one row suffices when the selection is one row high) and no other text
    // was read at an overlapping place among those rows, but on fewer than a
    // quarter as many rows as the text. Reading stops at the first text that
    // counts; of several counting at once, the one nearest the middle of the
    // selection wins (with Options.All, every one that counts is kept, and the
    // first of them top to bottom, then left to right, is the result). A JAN
    // text has passed its check digit. With Options.Columns, the columns are
    // read the same way when no row reads.
    //
    // When nothing counts, nothing is read: the text of the exact reading of
    // the selection (ReadSelection) is never given. What the lines showed
    // names why: rows that read different texts at the same place
    // (Messages::RowsDisagree), a text read on too few lines
    // (Messages::RowsUnconfirmed), or the test that stopped the most
    // promising attempt on any line, once one surely held a symbol
    // (TRowTrace::Recognised). Where none did, the exact reading's message
    // stands; where the exact reading read a text, it is Messages::NotJan when
    // Options.Kinds leave EAN-13 out, Messages::JanCheckDigit for a JAN text
    // whose check digit fails, Messages::Unconfirmed otherwise.
    // The exact reading's other outcomes (nothing to scan, an error) stand.
    TSelectionRead Read(const TPixelRows& Picture, const TRect& Selection, TSymbology Symbology,
                        const TTolerantOptions& Options = {});
    // The same into Result, reusing what it holds.
    void Read(const TPixelRows& Picture, const TRect& Selection, TSymbology Symbology,
              const TTolerantOptions& Options, TSelectionRead& Result);

    // With Options.Explain: how the most promising line of the last Read went
    // (its positions in the picture's pixels), and which line that was.
    const TRowTrace& Trace() const { return FTrace; }
    std::int32_t TraceLine() const { return FTraceLine; }
    bool TraceFromColumns() const { return FTraceFromColumns; }

  private:
    struct TCandidate {
        std::string Text;
        float Start, End; // in the picture's pixels along the line
        bool Reversed, Inverted;
        TSymbolKind Kind;
        std::vector<std::int32_t> Lines; // that read it, in reading order
        // The add-ons read after it, each with how many of Lines read it.
        std::vector<std::pair<std::string, std::uint32_t>> AddOns;
    };

    struct TLineEnds {
        bool AtStart, AtEnd; // whether the line reaches the picture's edge there
    };
    // The lines First .. Last, read from Middle outward, about Count of them
    // evenly spread. Rows (Angle 0) are Length gray levels beginning Offset
    // pixels into the picture, taken from Picture; columns (90) the same,
    // taken from FColumns. Lines at another Angle (degrees clockwise from the
    // rows) cross the selection held in FRows (Width x Height pixels from
    // Corner), a pixel apart along their normal from NormalStart; their
    // positions are measured along them from where the normal through the
    // selection's corner meets them, and they end where they leave it, on
    // the picture's edge where AtEdge says so (left, top, right, bottom
    // side). Centre is the middle of the selection along the lines.
    struct TLineSource {
        const TPixelRows* Picture = nullptr;
        std::int64_t First = 0, Last = 0, Middle = 0;
        std::int64_t Count = 0;
        std::int32_t Length = 0, Offset = 0;
        TLineEnds Ends{};
        float Centre = 0;
        bool FromColumns = false;
        bool Median = false; // rows read as their medians with the rows beside them (MedianRow)
        // Read by fitting a blurred symbol's model (TRowReading::BlurredModel).
        bool Blurred = false;
        // Only the lines along which the selection's bars may be crossed are
        // read (TBarDirections::MayCrossOnLine), its directions measured.
        bool Gated = false;
        std::int32_t Angle = 0;
        double Cos = 1, Sin = 0, NormalStart = 0;
        std::int32_t Width = 0, Height = 0;
        TPoint Corner{};
        std::array<bool, 4> AtEdge{};
    };
    // One line's gray levels, and where they lie along it.
    struct TLine {
        const std::uint8_t* Gray = nullptr;
        std::int32_t Length = 0;
        float Offset = 0;
        TLineEnds Ends{};
    };
    // The lines across the selection at Angle degrees.
    TLineSource AngledLines(std::int32_t Angle, const TRect& Selection,
                            const TPixelRows& Picture) const;

    // The gray levels of the columns Left .. Right - 1 of row Y.
    const std::uint8_t* GrayOfRow(const TPixelRows& Picture, std::int32_t Y, std::int32_t Left,
                                  std::int32_t Right);
    TLine Gray(const TLineSource& Lines, std::int32_t Line);
    // Row Y of Rows, each pixel the middle of it and the pixels above and
    // below it within the rows (a vertical median): bars run across rows, so
    // they keep their edges while specks of noise, which do not, are lost.
    const std::uint8_t* MedianRow(const TLineSource& Rows, std::int32_t Y);
    // The candidate that counts, or with Options.All the first of those that
    // do, after reading Lines.
    const TCandidate* Search(const TLineSource& Lines, std::size_t Needed, TSymbolKinds Kinds,
                             const TTolerantOptions& Options);
    void Add(const TRowSymbol& Symbol, float Start, float End, std::int32_t Line);
    static void CountAddOn(TCandidate& Candidate, const std::string& AddOn);
    // Copies the gray levels of Held into FColumns, column by column, unless
    // they are there already; false when Held is too short or too large for
    // its columns to be read.
    bool HoldColumns(const TPixelRows& Picture, const TRect& Held);
    // Whether the gray levels of the selection are held row by row (FRows),
    // as lines at other angles than the rows' and the columns' read them:
    // they are kept as its directions are measured, unless too many; false
    // too, as for columns, when the selection is too short for such lines.
    bool HoldRows();
    // Whether the selection may hold specks of noise: true unless its rows
    // are held and show too few.
    bool MaySpeckle();
    // Whether a candidate that counts saw an add-on that does not.
    bool AnyAddOnUnsure(std::size_t Needed) const;
    // With Options.Angles, the symbols that lines at angles beside Angle read
    // in Held, kept into Result as by KeepAll.
    void ReadNearAngle(std::int32_t Angle, const TRect& Held, const TPixelRows& Picture,
                       TSymbolKinds Kinds, const TTolerantOptions& Options, TSelectionRead& Result);
    std::span<const TCandidate> Candidates() const { return {FCandidates.data(), FCandidateCount}; }
    // Calls Visit(Index) for every candidate whose extent overlaps Start ..
    // End, in the order of their starts, until Visit returns true; whether one
    // did. Looks only among those near, so that a line of many symbols costs
    // its own symbols, not the square of all read before.
    template <typename TVisit> bool AnyOverlapping(float Start, float End, TVisit Visit) const;
    void ForgetCandidates();
    // Blurred lines are read only where they overlap Seen, in the line's own positions.
    bool ReadLine(const TLineSource& Lines, std::int32_t Line, TSymbolKinds Kinds,
                  TStretch Seen = {});
    // Whether another text was read at an overlapping place among the lines
    // that read Candidate, on more than a quarter as many lines.
    bool Disputed(const TCandidate& Candidate) const;
    const TCandidate* Confirmed(std::size_t Needed, float Centre) const;
    // Whether Candidate, of a shorter kind, reads part of an EAN-13: one
    // that counts, read beside it on these lines, or one that lines beside
    // it, half as many as read it, found going on where it ends.
    bool PartOfAnother(const TCandidate& Candidate, std::size_t Needed) const;
    bool Counts(const TCandidate& Candidate, std::size_t Needed) const;
    // Every candidate that counts into Result.Symbols, but those read there
    // already; whether any was.
    bool KeepAll(std::size_t Needed, const TLineSource& Lines, TSelectionRead& Result) const;
    // With JAN's kinds among Kinds, whether the selection shows bars beside
    // none of Result's symbols: a symbol not yet read.
    bool AnyBarsUnread(TSymbolKinds Kinds, const TSelectionRead& Result);
    // Whether a line of Lines saw a symbol where no candidate that counts was read.
    bool AnyUnread(std::size_t Needed) const;
    // Drops from Symbols those that read part of another of them, and the
    // texts of one symbol read along lines of different kinds that disagree,
    // but one read on OutvotedBy times as many lines; false when any did.
    bool SettleSymbols(std::vector<TFoundSymbol>& Symbols);
    std::vector<bool> FDropped; // of SettleSymbols, kept for the next read
    // Top to bottom; symbols whose heights overlap, left to right.
    static void OrderSymbols(std::vector<TFoundSymbol>& Symbols);
    // Where Candidate lies and the add-on that counts, into Find, reusing
    // what it holds.
    static void Describe(const TCandidate& Candidate, std::size_t Needed, const TLineSource& Lines,
                         TTolerantFind& Find);
    // The candidate's text, and its add-on after a space where one counts:
    // read on Needed of its lines, and any other add-on on fewer than a
    // quarter as many.
    static std::string TextOf(const TCandidate& Candidate, std::size_t Needed);
    static std::string_view AgreedAddOn(const TCandidate& Candidate, std::size_t Needed);

    TTolerantRowReader FReader;
    std::vector<std::uint8_t> FGray, FColumns, FAbove, FBelow, FMedian;
    bool FColumnsHeld = false; // FColumns holds the selection of the read under way
    // Where the selection of the read under way (FHeld of FPicture) shows
    // bars, and which way they point, measured at the first call of a read.
    TBarDirections& Directions();
    // Where line Line of Lines at another angle than the rows' and the
    // columns' enters and leaves the selection, along it, and by which side
    // (left, top, right, bottom); Leave - Enter < 1 when it misses it.
    struct TSpan {
        double Enter, Leave;
        int EnterSide, LeaveSide;
    };
    static TSpan Span(const TLineSource& Lines, std::int32_t Line);
    // Whether Line of Lines, read Gated, may cross the selection's bars.
    bool MayCrossBars(const TLineSource& Lines, std::int32_t Line);
    TRect FHeld{}; // the selection of the read under way, within the picture
    const TPixelRows* FPicture = nullptr;
    TBarDirections FDirections;
    bool FDirectionsMeasured = false;
    // The gray levels of the selection's rows, one after the other, once
    // measured for its directions.
    std::vector<std::uint8_t> FRows;
    bool FRowsHeld = false;
    std::vector<TRect> FPlaces;
    std::vector<std::pair<std::int64_t, std::int64_t>> FBands; // of lines, first to last
    std::vector<std::int32_t> FBeside;
    std::vector<bool> FLinesRead; // of the search under way, from its first line
    // The candidates of the search under way are the first FCandidateCount;
    // those after them keep their storage for the next.
    std::vector<TCandidate> FCandidates;
    std::size_t FCandidateCount = 0;
    // The candidates' indexes in the order of their starts, and the longest
    // extent among them.
    std::vector<std::uint32_t> FByStart;
    float FLongest = 0;
    TBarcodeData FCells;
    bool FDisagreed = false;    // rows read different texts at the same place
    bool FAnyRead = false;      // some line read a symbol
    bool FAnyEan13Read = false; // some line read an EAN-13
    // Where rows or columns saw a symbol surely there but did not read it.
    struct TUnread {
        std::int32_t Line;
        float Start, End;         // the stretch the attempt examined, Start < End
        float Begun;              // where its start guard began: Start, or End when read backwards
        float Module;             // the module's width it measured
        bool Reversed;            // read right to left
        std::array<char, 8> Read; // what it read, as TRowTrace::Seen
    };
    std::vector<TUnread> FUnread;
    // The attempts on the lines of the search under way that went on where
    // a UPC-E or an EAN-8 ends: one of those that found bars where its quiet
    // zone should be, or an EAN-13 read past its centre guard but not read.
    // On which line, where its start guard began, its module, and which way
    // it was read.
    struct TBarredEnd {
        std::int32_t Line;
        float Begun, Module;
        bool Reversed;
        TSymbolKind Kind;
    };
    std::vector<TBarredEnd> FBarredEnds;
    // Reads the lines beside each candidate on Lines that may be part of an
    // EAN-13 that are not read yet, whatever bars the measure saw there, for
    // PartOfAnother.
    void ReadBesideShorterKinds(const TLineSource& Lines, TSymbolKinds Kinds);
    std::vector<std::int32_t> FShorterBeside; // of ReadBesideShorterKinds
    // The rows on which a JAN symbol's start was found: where a symbol
    // blurred past its edges may lie.
    struct TStartRow {
        std::int32_t Row;
        TStretch Seen; // what the attempt examined, in the row's own positions
    };
    std::vector<TStartRow> FStartRows;
    // At most Count rows read by fitting a blurred symbol's model: some of
    // FStartRows, then others from the middle of Rows outward.
    const TCandidate* SearchBlurred(TLineSource Rows, std::size_t Count, std::size_t Needed,
                                    TSymbolKinds Kinds, const TTolerantOptions& Options);
    TRowTrace FTrace;
    std::int32_t FTraceLine = -1;
    bool FTraceFromColumns = false;
};
