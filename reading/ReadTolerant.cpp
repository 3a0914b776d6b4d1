#include "reading/ReadTolerant.h"

#include "base/Exception.h"
#include "base/Pixels.h"
#include "decode/Messages.h"
#include "decode/ReadBarcode.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// About this many lines of a selection are read, evenly spread from its middle
// outward; a small selection has every line read.
constexpr std::int64_t LinesPerSelection = 128;
// Another text read at the same place among the same lines disputes a text
// unless this many times as many lines read the text: one stray misread among
// dozens of agreeing lines is noise, two texts read about as often are not.
constexpr std::size_t OutvotedBy = 4;
// Columns are read only from a selection of at most this many pixels (the
// gray levels of all of them are held at once), and at least this high.
constexpr std::int64_t MaxColumnPixels = std::int64_t{1} << 26;
constexpr std::int64_t MinColumnLength = 16;

// When every line is to be read for the text most in view, a sample of them,
// every SampleEvery-th from the middle outward, is read first: where it reads
// one text alone, on as many lines as a text needs, that text is the one in
// view, and the rest are not read.
constexpr std::int64_t SampleEvery = 4;

// Visits First .. Last (inclusive) from Middle outward, before and after in
// turn, about LinesPerSelection of them evenly spaced, until Visit returns
// true; of those, only the ones at the places Take(Place) chooses, counted
// outward (0 for Middle, 1 for the distance next to it, and so on).
template <typename TTake, typename TVisit>
bool FromMiddleOutward(std::int64_t First, std::int64_t Last, std::int64_t Middle, TTake Take,
                       TVisit Visit)
{
    const std::int64_t Step = std::max<std::int64_t>(1, (Last - First + 1) / LinesPerSelection);
    if (Take(0) && Visit(static_cast<std::int32_t>(Middle)))
        return true;
    for (std::int64_t Place = 1;; ++Place) {
        const std::int64_t Distance = Place * Step;
        const bool BeforeIn = Middle - Distance >= First, AfterIn = Middle + Distance <= Last;
        if (!BeforeIn && !AfterIn)
            return false;
        if (!Take(Place))
            continue;
        if (BeforeIn && Visit(static_cast<std::int32_t>(Middle - Distance)))
            return true;
        if (AfterIn && Visit(static_cast<std::int32_t>(Middle + Distance)))
            return true;
    }
}

bool Overlap(float StartA, float EndA, float StartB, float EndB)
{
    return StartA < EndB && StartB < EndA;
}

// The message naming the test that stopped an attempt.
std::string_view StopMessage(TRowStop Stop)
{
    switch (Stop) {
    case TRowStop::LeftQuietZone:
        return Messages::LeftQuietZone;
    case TRowStop::LeftDigit:
    case TRowStop::FirstDigit:
        return Messages::JanPrefix;
    case TRowStop::CentreGuard:
        return Messages::JanCentreGuard;
    case TRowStop::RightDigit:
        return Messages::JanRightCharacter;
    case TRowStop::RightGuard:
        return Messages::JanRightGuard;
    case TRowStop::RightQuietZone:
        return Messages::RightQuietZone;
    case TRowStop::CheckDigit:
        return Messages::JanCheckDigit;
    case TRowStop::NoStopCharacter:
    case TRowStop::WideGap:
        return Messages::Code39Stop;
    case TRowStop::CharacterWidth:
        return Messages::Code39CharacterWidth;
    case TRowStop::NoPattern:
        return Messages::Code39Character;
    case TRowStop::NoCharacters:
        return Messages::Code39TooShort;
    case TRowStop::None:
    case TRowStop::NoContrast:
    case TRowStop::Read:
        break;
    }
    return Messages::RowsUnconfirmed;
}

void NotDecoded(TSelectionRead& Result, std::string_view Message)
{
    Result.Status = TSelectionRead::TStatus::NotDecoded;
    Result.Text.assign(Message);
    Result.Reason = FailureReason(Message);
}

} // namespace

bool TTolerantReader::ReadLine(const std::uint8_t* Gray, std::int32_t Length, std::int32_t Offset,
                               TLineEnds Ends, std::int32_t Line, bool FromColumns,
                               TSymbology Symbology)
{
    // A line that reaches the picture's edge goes on as the paper it shows:
    // the picture lies on white, and a symbol printed up to the edge still has
    // its quiet zone. The paper is wider than any quiet zone of a symbol that
    // fits the line.
    const std::int32_t Blank = Length / 4 + 1;
    const TPaper Paper = {Ends.AtStart ? Blank : 0, Ends.AtEnd ? Blank : 0,
                          *std::max_element(Gray, Gray + Length)};

    TRowTrace Attempt = FTrace.Fresh();
    const auto& Symbols = FReader.Read(Gray, Length, Symbology, &Attempt, Paper);
    if (Attempt.Progress > FTrace.Progress) {
        FTrace = std::move(Attempt);
        FTrace.Start += static_cast<float>(Offset);
        FTrace.End += static_cast<float>(Offset);
        FTraceLine = Line;
        FTraceFromColumns = FromColumns;
    }
    for (const auto& Symbol : Symbols)
        Add(Symbol, Symbol.Left + static_cast<float>(Offset),
            Symbol.Right + static_cast<float>(Offset), Line);
    FAnyRead = FAnyRead || !Symbols.empty();
    return !Symbols.empty();
}

template <typename TVisit>
bool TTolerantReader::AnyOverlapping(float Start, float End, TVisit Visit) const
{
    // A candidate that overlaps starts before End, and no earlier than the
    // longest extent before Start.
    const auto StartOf = [&](std::uint32_t Index) { return FCandidates[Index].Start; };
    auto Near = std::ranges::lower_bound(FByStart, Start - FLongest, {}, StartOf);
    for (; Near != FByStart.end() && StartOf(*Near) < End; ++Near) {
        const TCandidate& Candidate = FCandidates[*Near];
        if (Overlap(Start, End, Candidate.Start, Candidate.End) && Visit(*Near))
            return true;
    }
    return false;
}

void TTolerantReader::ForgetCandidates()
{
    FCandidateCount = 0;
    FByStart.clear();
    FLongest = 0;
}

void TTolerantReader::Add(const TRowSymbol& Symbol, float Start, float End, std::int32_t Line)
{
    const bool Known = AnyOverlapping(Start, End, [&](std::uint32_t Index) {
        TCandidate& Candidate = FCandidates[Index];
        if (Candidate.Text != Symbol.Text)
            return false;
        if (Candidate.Lines.back() != Line)
            Candidate.Lines.push_back(Line);
        return true;
    });
    if (Known)
        return;
    if (FCandidateCount == FCandidates.size())
        FCandidates.emplace_back();
    TCandidate& Added = FCandidates[FCandidateCount];
    Added.Text.assign(Symbol.Text);
    Added.Start = Start;
    Added.End = End;
    Added.Reversed = Symbol.Reversed;
    Added.Inverted = Symbol.Inverted;
    Added.Lines.assign(1, Line);
    const auto Place = std::ranges::upper_bound(
        FByStart, Start, {}, [&](std::uint32_t Index) { return FCandidates[Index].Start; });
    FByStart.insert(Place, static_cast<std::uint32_t>(FCandidateCount));
    FLongest = std::max(FLongest, End - Start);
    ++FCandidateCount;
}

const std::uint8_t* TTolerantReader::GrayOfRow(const TPixelRows& Picture, std::int32_t Y,
                                               std::int32_t Left, std::int32_t Right)
{
    if (Picture.GrayLevels)
        return Picture.GrayLevels(Y) + Left;
    GrayRow(Picture.Row(Y), Left, Right, FGray);
    return FGray.data();
}

const std::uint8_t* TTolerantReader::Gray(const TLineSource& Lines, std::int32_t Line)
{
    if (Lines.FromColumns)
        return &FColumns[static_cast<std::size_t>((Line - Lines.First) * Lines.Length)];
    return GrayOfRow(*Lines.Picture, Line, Lines.Offset, Lines.Offset + Lines.Length);
}

namespace {

// The first and the last of the lines that read a candidate.
template <typename TCandidate> std::pair<std::int32_t, std::int32_t> Extent(const TCandidate& Of)
{
    const auto [First, Last] = std::minmax_element(Of.Lines.begin(), Of.Lines.end());
    return {*First, *Last};
}

} // namespace

bool TTolerantReader::Disputed(const TCandidate& Candidate) const
{
    const std::pair<std::int32_t, std::int32_t> Lines = Extent(Candidate);
    return AnyOverlapping(Candidate.Start, Candidate.End, [&](std::uint32_t Index) {
        const TCandidate& Other = FCandidates[Index];
        if (Other.Text == Candidate.Text)
            return false;
        const auto [OtherFirst, OtherLast] = Extent(Other);
        return Lines.first <= OtherLast && OtherFirst <= Lines.second &&
               Other.Lines.size() * OutvotedBy >= Candidate.Lines.size();
    });
}

bool TTolerantReader::Counts(const TCandidate& Candidate, std::size_t Needed) const
{
    return Candidate.Lines.size() >= Needed && !Disputed(Candidate);
}

const TTolerantReader::TCandidate* TTolerantReader::Confirmed(std::size_t Needed,
                                                              float Centre) const
{
    const auto Distance = [&](const TCandidate& Of) {
        return std::fabs((Of.Start + Of.End) / 2 - Centre);
    };
    const TCandidate* Best = nullptr;
    for (const auto& Candidate : Candidates())
        if (Counts(Candidate, Needed) && (!Best || Distance(Candidate) < Distance(*Best)))
            Best = &Candidate;
    return Best;
}

const TTolerantReader::TCandidate* TTolerantReader::Search(const TLineSource& Lines,
                                                           std::size_t Needed, TSymbology Symbology,
                                                           const TTolerantOptions& Options)
{
    ForgetCandidates();
    const TCandidate* Best = nullptr;
    const auto Read = [&](std::int32_t Line) {
        if (ReadLine(Gray(Lines, Line), Lines.Length, Lines.Offset, Lines.Ends, Line,
                     Lines.FromColumns, Symbology) &&
            !Options.All)
            Best = Confirmed(Needed, Lines.Centre);
        return Best != nullptr;
    };
    const auto Every = [](std::int64_t) { return true; };
    const auto Sampled = [](std::int64_t Place) { return Place % SampleEvery == 0; };
    const auto NotSampled = [](std::int64_t Place) { return Place % SampleEvery != 0; };
    const auto EveryOneCounts = [&] {
        return !Candidates().empty() &&
               std::ranges::all_of(Candidates(), [&](const TCandidate& Candidate) {
                   return Counts(Candidate, Needed);
               });
    };
    if (!Options.All) {
        FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Every, Read);
    } else {
        FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Sampled, Read);
        bool Settled = EveryOneCounts(), Forgotten = false;
        if (Settled) {
            // Lines between those sampled may read other texts at the same
            // places, which the sample would never see: one line beside each
            // symbol's middle line is read too, and anything new it reads
            // has every line read.
            std::vector<std::int32_t> Beside;
            for (const auto& Candidate : Candidates()) {
                const std::int32_t Line = Candidate.Lines[Candidate.Lines.size() / 2];
                Beside.push_back(Line < Lines.Last ? Line + 1 : Line - 1);
            }
            for (const std::int32_t Line : Beside)
                if (Line >= Lines.First)
                    Read(Line);
            Settled = EveryOneCounts();
            Forgotten = !Settled;
            if (Forgotten)
                ForgetCandidates();
        }
        if (!Settled)
            FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle,
                              Forgotten ? Every : NotSampled, Read);
        Best = Confirmed(Needed, Lines.Centre);
    }
    if (!Best)
        FDisagreed =
            FDisagreed || std::ranges::any_of(Candidates(), [&](const TCandidate& Candidate) {
                return Disputed(Candidate);
            });
    return Best;
}

bool TTolerantReader::KeepAll(std::size_t Needed, bool FromColumns, TSelectionRead& Result) const
{
    struct TPlaced {
        const TCandidate* Candidate;
        float Top, Bottom, Left; // in the picture's pixels
    };
    std::vector<TPlaced> Placed;
    for (const auto& Candidate : Candidates()) {
        if (!Counts(Candidate, Needed))
            continue;
        const auto [First, Last] = std::minmax_element(Candidate.Lines.begin(), Candidate.Lines.end());
        if (FromColumns)
            Placed.push_back({&Candidate, Candidate.Start, Candidate.End, static_cast<float>(*First)});
        else
            Placed.push_back({&Candidate, static_cast<float>(*First), static_cast<float>(*Last + 1),
                              Candidate.Start});
    }
    // Top to bottom; symbols whose heights overlap form a band, read left to right.
    std::ranges::sort(Placed, {}, &TPlaced::Top);
    for (std::size_t Band = 0; Band < Placed.size();) {
        std::size_t End = Band + 1;
        for (float Bottom = Placed[Band].Bottom; End < Placed.size() && Placed[End].Top < Bottom; ++End)
            Bottom = std::max(Bottom, Placed[End].Bottom);
        std::sort(Placed.begin() + static_cast<std::ptrdiff_t>(Band),
                  Placed.begin() + static_cast<std::ptrdiff_t>(End),
                  [](const TPlaced& A, const TPlaced& B) { return A.Left < B.Left; });
        Band = End;
    }
    Result.Symbols.resize(Placed.size());
    for (std::size_t I = 0; I < Placed.size(); ++I) {
        Result.Symbols[I].Text = Placed[I].Candidate->Text;
        Describe(*Placed[I].Candidate, FromColumns, Result.Symbols[I].Find);
    }
    return !Placed.empty();
}

void TTolerantReader::Describe(const TCandidate& Candidate, bool FromColumns, TTolerantFind& Find)
{
    Find.FromColumns = FromColumns;
    Find.Reversed = Candidate.Reversed;
    Find.Inverted = Candidate.Inverted;
    Find.Lines.assign(Candidate.Lines.begin(), Candidate.Lines.end());
    Find.Start = static_cast<std::int32_t>(std::floor(Candidate.Start));
    Find.End = static_cast<std::int32_t>(std::ceil(Candidate.End));
}

TSelectionRead TTolerantReader::Read(const TPixelRows& Picture, const TRect& Selection,
                                     TSymbology Symbology, const TTolerantOptions& Options)
{
    TSelectionRead Result;
    Read(Picture, Selection, Symbology, Options, Result);
    return Result;
}

void TTolerantReader::Read(const TPixelRows& Picture, const TRect& Selection, TSymbology Symbology,
                           const TTolerantOptions& Options, TSelectionRead& Result)
{
    ForgetCandidates();
    FDisagreed = false;
    FAnyRead = false;
    FTrace = {};
    FTrace.Detailed = Options.Explain;
    FTraceLine = -1;
    FTraceFromColumns = false;

    const std::int32_t Left = std::max(Selection.Left, 0);
    const std::int32_t Right = std::min(Selection.Right, Picture.Width);
    const std::int64_t Top = std::max<std::int64_t>(Selection.Top, 0);
    const std::int64_t Bottom = std::min<std::int64_t>(
        std::max<std::int64_t>(std::int64_t{Selection.Bottom} - 1, Selection.Top),
        std::int64_t{Picture.Height} - 1);
    const bool OneRow = Selection.Bottom <= Selection.Top + std::int64_t{1};
    const std::int64_t Middle =
        std::int64_t{Selection.Top} + (std::int64_t{Selection.Bottom} - Selection.Top) / 2;

    // The candidate that counts, or with Options.All every one, as the result.
    const auto Found = [&](const TCandidate& Best, std::size_t Needed, bool FromColumns) {
        Result.Symbols.clear();
        if (Options.All)
            KeepAll(Needed, FromColumns, Result);
        const TFoundSymbol* First = Result.Symbols.empty() ? nullptr : &Result.Symbols.front();
        Result.Status = TSelectionRead::TStatus::Decoded;
        Result.Reason = "decoded";
        Result.Text.assign(First ? First->Text : Best.Text);
        Result.Left = Left;
        Result.Right = Right;
        Result.Row = static_cast<std::int32_t>(Middle);
        if (!Result.Tolerant)
            Result.Tolerant.emplace();
        if (First)
            *Result.Tolerant = First->Find;
        else
            Describe(Best, FromColumns, *Result.Tolerant);
    };

    const bool Searchable =
        Right > Left && Middle >= Top && Middle <= Bottom && Middle <= INT32_MAX;
    try {
        if (Searchable) {
            TLineSource Rows;
            Rows.Picture = &Picture;
            Rows.First = Top;
            Rows.Last = Bottom;
            Rows.Middle = Middle;
            Rows.Length = Right - Left;
            Rows.Offset = Left;
            Rows.Ends = {Left == 0, Right == Picture.Width};
            Rows.Centre = (static_cast<float>(Left) + static_cast<float>(Right)) / 2;
            const std::size_t Needed = OneRow ? 1 : 2;
            if (const TCandidate* Best = Search(Rows, Needed, Symbology, Options)) {
                Found(*Best, Needed, false);
                return;
            }

            const std::int64_t Width = Right - Left, Height = Bottom - Top + 1;
            if (Options.Columns && Height >= MinColumnLength && Width * Height <= MaxColumnPixels) {
                FColumns.resize(static_cast<std::size_t>(Width * Height));
                for (std::int64_t Y = Top; Y <= Bottom; ++Y) {
                    const std::uint8_t* Gray =
                        GrayOfRow(Picture, static_cast<std::int32_t>(Y), Left, Right);
                    for (std::int64_t X = 0; X < Width; ++X)
                        FColumns[static_cast<std::size_t>(X * Height + Y - Top)] = Gray[X];
                }
                TLineSource Columns;
                Columns.First = Left;
                Columns.Last = Right - 1;
                Columns.Middle = (std::int64_t{Left} + Right) / 2;
                Columns.Length = static_cast<std::int32_t>(Height);
                Columns.Offset = static_cast<std::int32_t>(Top);
                Columns.Ends = {Top == 0, Bottom == Picture.Height - 1};
                Columns.Centre = static_cast<float>(Top + Bottom + 1) / 2;
                Columns.FromColumns = true;
                if (const TCandidate* Best = Search(Columns, 2, Symbology, Options)) {
                    Found(*Best, 2, true);
                    return;
                }
            }
        }
    } catch (const Exception&) {
        // The exact reading below meets the same fault and reports it.
    } catch (const std::bad_alloc&) {
    }

    Result = ReadSelection(Picture, Selection, Symbology, FCells);
    const bool ExactRead = Result.Status == TSelectionRead::TStatus::Decoded;
    if (!ExactRead && Result.Status != TSelectionRead::TStatus::NotDecoded)
        return;
    // A tolerant result is never the exact reading's text: what the lines
    // showed names why nothing was read, and the exact decoder's message
    // stands where no line surely held a symbol.
    if (FDisagreed)
        NotDecoded(Result, Messages::RowsDisagree);
    else if (FAnyRead)
        NotDecoded(Result, Messages::RowsUnconfirmed);
    else if (FTrace.Recognised)
        NotDecoded(Result, StopMessage(FTrace.Stop));
    else if (ExactRead && Symbology == TSymbology::Jan && !JanCheckDigitIsValid(Result.Text))
        NotDecoded(Result, Messages::JanCheckDigit);
    else if (ExactRead)
        NotDecoded(Result, Messages::Unconfirmed);
}
