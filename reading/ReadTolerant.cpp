#include "reading/ReadTolerant.h"

#include "base/Exception.h"
#include "base/Pixels.h"
#include "decode/Messages.h"
#include "decode/ReadBarcode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// About this many lines of a selection are read, evenly spread from its middle
// outward; a small selection has every line read.
constexpr std::int64_t LinesPerSelection = 128;
// Rows read again as medians when none read (MedianRow) are fewer: specks of
// noise spoil a symbol that fills much of the selection, as they spoil
// everything else.
constexpr std::int64_t MedianLinesPerSelection = 32;
// Specks are pixels that stand out from their four neighbours, lighter or
// darker than all of them by at least SpeckLevels. The medians of rows are
// read after rows that read something only where at least SpeckShare of the
// pixels, sampled on every SpeckRowsApart-th row, are specks: salt and pepper
// on 6 % of a symbol's pixels makes about 2 % specks, the photographs at
// hand at most 0.3 %.
constexpr std::int32_t SpeckLevels = 64;
constexpr double SpeckShare = 0.005;
constexpr std::int32_t SpeckRowsApart = 4;
// Rows read last by fitting a blurred symbol's model, where nothing else read,
// are fewer still: each costs about as much as reading a whole photograph's
// rows by their edges.
constexpr std::int64_t BlurredLinesPerSelection = 4;
// Another text read at the same place among the same lines disputes a text
// unless this many times as many lines read the text: one stray misread among
// dozens of agreeing lines is noise, two texts read about as often are not.
constexpr std::size_t OutvotedBy = 4;
// Columns are read only from a selection of at most this many pixels (the
// gray levels of all of them are held at once), and at least this high.
constexpr std::int64_t MaxColumnPixels = std::int64_t{1} << 26;
constexpr std::int64_t MinColumnLength = 16;
// The paper beyond a line's end is as light as the lightest of the line's
// last 1 / EndShare there.
constexpr std::int32_t EndShare = 8;

// When every line is to be read for the text most in view, a sample of them,
// every SampleEvery-th from the middle outward, is read first: where it reads
// one text alone, on as many lines as a text needs, that text is the one in
// view, and the rest are not read.
constexpr std::int64_t SampleEvery = 4;

// Lines at angles between the rows and the columns are read at every
// AngleStep degrees, so that a symbol at any angle lies within half a step of
// one: a line then crosses all its bars where they are at least tan 7.5°, 13 %,
// as high as the symbol is long. Fewer of them are read at each angle than
// rows, as there are many angles: this many, or more where they would lie
// further apart than AngledLineSpacing pixels, so that a small symbol in a
// large photograph is still crossed twice.
constexpr std::int32_t AngleStep = TBarDirections::Step;
// At most this many symbols seen but not read are kept for a search of every
// symbol to look further for.
constexpr std::size_t MaxUnread = 64;
// At most this many attempts that went on where a UPC-E or an EAN-8 ends are
// kept for a search: more than any symbol is read on.
constexpr std::size_t MaxBarredEnds = 512;
// A symbol seen but not read is one read on other lines when the attempt
// began within this many modules of that symbol's end: about the spread of
// a guard's first edge between lines through a blurred or tilted symbol.
constexpr float SameEndModules = 3;
// The lines within this many modules of those that read a UPC-E or an EAN-8
// that may be part of an EAN-13 are all read. Where it is, those through the
// EAN-13's bars begin where it began, give or take as many pixels as they
// lie from those lines (bars turned up to 45 degrees from the lines'
// normal), and go on where it ends.
constexpr float BesideModules = 2 * SameEndModules;
// The modules of a UPC-E and of an EAN-8, from their start guard's first bar
// to their end guard's last.
constexpr float UpcEModules = 51, Ean8Modules = 67;
constexpr std::int64_t AngledLinesPerSelection = 24;
// Lines a step apart cross a symbol up to half a step from square; a symbol
// found so is read again at these angles beside, where lines that cross it
// nearer square read more of it: an add-on, whose bars stand lower than the
// symbol's, beside it.
constexpr std::array<std::int32_t, 4> NearAngles = {-10, -5, 5, 10};
constexpr double AngledLineSpacing = 48;

// How far apart about Count of the lines First .. Last lie, evenly spread:
// whole pixels, rounded down, from two on, which reads up to half as many
// lines again; below two, no less than one but never rounded down to it,
// which would read up to twice Count lines, neighbours that read nearly
// alike.
double LineSpacing(std::int64_t First, std::int64_t Last, std::int64_t Count)
{
    const double Spacing = static_cast<double>(Last - First + 1) / static_cast<double>(Count);
    return Spacing >= 2 ? std::floor(Spacing) : std::max(Spacing, 1.0);
}

// Visits First .. Last (inclusive) from Middle outward, before and after in
// turn, about Count of them evenly spaced (LineSpacing), until Visit returns
// true; of those, only the ones at the places Take(Place) chooses, counted
// outward (0 for Middle, 1 for the distance next to it, and so on).
template <typename TTake, typename TVisit>
bool FromMiddleOutward(std::int64_t First, std::int64_t Last, std::int64_t Middle,
                       std::int64_t Count, TTake Take, TVisit Visit)
{
    const double Spacing = LineSpacing(First, Last, Count);
    if (Take(0) && Visit(static_cast<std::int32_t>(Middle)))
        return true;
    for (std::int64_t Place = 1;; ++Place) {
        const std::int64_t Distance = std::llround(static_cast<double>(Place) * Spacing);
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

// Whether at least SpeckShare of the pixels of the Width x Height gray
// levels Rows, one row after the other, that the sampled rows hold inside the
// picture's border are specks; true too where it holds none such to tell.
bool Speckled(const std::uint8_t* Rows, std::int32_t Width, std::int32_t Height)
{
    std::int64_t Specks = 0, Sampled = 0;
    const auto Stride = static_cast<std::ptrdiff_t>(Width);
    for (std::int32_t Y = 1; Y + 1 < Height; Y += SpeckRowsApart) {
        const std::uint8_t* At = Rows + Y * Stride;
        std::int32_t X = 1;
#if defined(__SSE2__)
        // Sixteen pixels at a time, each lane counting its specks, up to
        // 255 of them, before the lanes are summed.
        const auto Load = [&](std::ptrdiff_t From) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(At + From));
        };
        const __m128i Zero = _mm_setzero_si128(), Apart = _mm_set1_epi8(SpeckLevels);
        // Whether each lane of Difference is at least SpeckLevels.
        const auto AtLeastApart = [&](__m128i Difference) {
            return _mm_cmpeq_epi8(_mm_max_epu8(Difference, Apart), Difference);
        };
        static_assert(SpeckLevels > 0 && SpeckLevels < 128, "a difference of levels in a byte");
        while (X + 16 < Width) {
            __m128i Counts = Zero;
            for (std::int32_t Round = 0; Round < 255 && X + 16 < Width; ++Round, X += 16) {
                const __m128i Level = Load(X), Up = Load(X - Stride), Down = Load(X + Stride);
                const __m128i Before = Load(X - 1), After = Load(X + 1);
                const __m128i Most =
                    _mm_max_epu8(_mm_max_epu8(Up, Down), _mm_max_epu8(Before, After));
                const __m128i Least =
                    _mm_min_epu8(_mm_min_epu8(Up, Down), _mm_min_epu8(Before, After));
                const __m128i Speck = _mm_or_si128(AtLeastApart(_mm_subs_epu8(Level, Most)),
                                                   AtLeastApart(_mm_subs_epu8(Least, Level)));
                Counts = _mm_sub_epi8(Counts, Speck);
            }
            const __m128i Sums = _mm_sad_epu8(Counts, Zero);
            Specks += _mm_cvtsi128_si32(Sums) + _mm_cvtsi128_si32(_mm_srli_si128(Sums, 8));
        }
#endif
        for (; X + 1 < Width; ++X) {
            const std::int32_t Level = At[X];
            const std::int32_t Up = At[X - Stride], Down = At[X + Stride];
            const std::int32_t Before = At[X - 1], After = At[X + 1];
            const std::int32_t Most = std::max(std::max(Up, Down), std::max(Before, After));
            const std::int32_t Least = std::min(std::min(Up, Down), std::min(Before, After));
            Specks += (Level - Most >= SpeckLevels) | (Least - Level >= SpeckLevels);
        }
        Sampled += std::max(Width - 2, 0);
    }
    return Sampled == 0 || static_cast<double>(Specks) >= SpeckShare * static_cast<double>(Sampled);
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

bool TTolerantReader::ReadLine(const TLineSource& Lines, std::int32_t Line, TSymbolKinds Kinds,
                               TStretch Seen)
{
    if (Lines.Gated && !MayCrossBars(Lines, Line))
        return false;
    const TLine Levels = Gray(Lines, Line);
    if (Levels.Length <= 0)
        return false;
    // A line that reaches the picture's edge goes on as the paper it shows:
    // the picture lies on paper, and a symbol printed up to the edge still
    // has its quiet zone. The paper is wider than any quiet zone of a symbol
    // that fits the line, and as light as the lightest of the line near that
    // end: a shadow over the picture's edge is over the paper beyond it too.
    const std::int32_t Blank = Levels.Length / 4 + 1;
    const std::int32_t Near = Levels.Length / EndShare + 1;
    const std::uint8_t* const End = Levels.Gray + Levels.Length;
    const TPaper Paper = {Levels.Ends.AtStart ? Blank : 0, Levels.Ends.AtEnd ? Blank : 0,
                          *std::max_element(Levels.Gray, Levels.Gray + Near),
                          *std::max_element(End - Near, End)};

    TRowTrace Attempt = FTrace.Fresh();
    const auto& Symbols =
        FReader.Read(Levels.Gray, Levels.Length, Kinds, &Attempt, Paper,
                     Lines.Blurred ? TRowReading::BlurredModel : TRowReading::Edges, Seen);
    // Lines at other angles cross symbols aslant, and are tried only when
    // rows and columns read nothing: what stopped them tells a person little.
    // A symbol surely there but not read, for a search of every symbol to
    // look further for. Only JAN's: a CODE39 attempt counts as a symbol on
    // its start and one character, too little to read every line again for.
    if (Attempt.Kind != TSymbolKind::Code39 && Lines.Angle % 90 == 0 && Attempt.Recognised &&
        Attempt.Stop != TRowStop::Read && FUnread.size() < MaxUnread)
        // An attempt read backwards began at the symbol's right end.
        FUnread.push_back({Line, std::min(Attempt.Start, Attempt.End) + Levels.Offset,
                           std::max(Attempt.Start, Attempt.End) + Levels.Offset,
                           Attempt.Start + Levels.Offset, Attempt.Module, Attempt.Reversed,
                           Attempt.Seen});
    const bool ShorterBarred =
        Attempt.Stop == TRowStop::RightQuietZone &&
        (Attempt.Kind == TSymbolKind::UpcE || Attempt.Kind == TSymbolKind::Ean8);
    const bool Ean13Unread =
        Attempt.Kind == TSymbolKind::Ean13 && Attempt.Recognised && Attempt.Stop != TRowStop::Read;
    if ((ShorterBarred || Ean13Unread) && FBarredEnds.size() < MaxBarredEnds)
        FBarredEnds.push_back(
            {Line, Attempt.Start + Levels.Offset, Attempt.Module, Attempt.Reversed, Attempt.Kind});
    if (Lines.Angle == 0 && !Lines.FromColumns && !Lines.Blurred && Attempt.Found &&
        Attempt.Kind == TSymbolKind::Ean13)
        FStartRows.push_back(
            {Line, {std::min(Attempt.Start, Attempt.End), std::max(Attempt.Start, Attempt.End)}});
    if (Lines.Angle % 90 == 0 && Attempt.Progress > FTrace.Progress) {
        FTrace = std::move(Attempt);
        FTrace.Start += Levels.Offset;
        FTrace.End += Levels.Offset;
        FTraceLine = Line;
        FTraceFromColumns = Lines.FromColumns;
    }
    for (const auto& Symbol : Symbols)
        Add(Symbol, Symbol.Left + Levels.Offset, Symbol.Right + Levels.Offset, Line);
    FAnyRead = FAnyRead || !Symbols.empty();
    FAnyEan13Read = FAnyEan13Read || std::ranges::any_of(Symbols, [](const TRowSymbol& Symbol) {
                        return Symbol.Kind == TSymbolKind::Ean13;
                    });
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
    FBarredEnds.clear();
    FCandidateCount = 0;
    FByStart.clear();
    FLongest = 0;
}

void TTolerantReader::CountAddOn(TCandidate& Candidate, const std::string& AddOn)
{
    if (AddOn.empty())
        return;
    const auto Known = std::ranges::find(Candidate.AddOns, AddOn, [](const auto& Counted) {
        return std::string_view(Counted.first);
    });
    if (Known != Candidate.AddOns.end())
        ++Known->second;
    else
        Candidate.AddOns.emplace_back(AddOn, 1);
}

void TTolerantReader::Add(const TRowSymbol& Symbol, float Start, float End, std::int32_t Line)
{
    const bool Known = AnyOverlapping(Start, End, [&](std::uint32_t Index) {
        TCandidate& Candidate = FCandidates[Index];
        if (Candidate.Text != Symbol.Text)
            return false;
        if (Candidate.Lines.back() != Line) {
            Candidate.Lines.push_back(Line);
            CountAddOn(Candidate, Symbol.AddOn);
        }
        // Lines that read its add-on reach further.
        Candidate.End = std::max(Candidate.End, End);
        FLongest = std::max(FLongest, Candidate.End - Candidate.Start);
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
    Added.Kind = Symbol.Kind;
    Added.Lines.assign(1, Line);
    Added.AddOns.clear();
    CountAddOn(Added, Symbol.AddOn);
    const auto Place = std::ranges::upper_bound(
        FByStart, Start, {}, [&](std::uint32_t Index) { return FCandidates[Index].Start; });
    FByStart.insert(Place, static_cast<std::uint32_t>(FCandidateCount));
    FLongest = std::max(FLongest, End - Start);
    ++FCandidateCount;
}

const std::uint8_t* TTolerantReader::GrayOfRow(const TPixelRows& Picture, std::int32_t Y,
                                               std::int32_t Left, std::int32_t Right)
{
    if (FRowsHeld && Left == FHeld.Left && Right == FHeld.Right && Y >= FHeld.Top &&
        Y < FHeld.Bottom)
        return &FRows[static_cast<std::size_t>(Y - FHeld.Top) *
                      static_cast<std::size_t>(Right - Left)];
    if (Picture.GrayLevels)
        return Picture.GrayLevels(Y) + Left;
    GrayRow(Picture.Row(Y), Left, Right, FGray);
    return FGray.data();
}

const std::uint8_t* TTolerantReader::MedianRow(const TLineSource& Rows, std::int32_t Y)
{
    const std::int32_t Left = Rows.Offset, Right = Rows.Offset + Rows.Length;
    if (Rows.First == Rows.Last)
        return GrayOfRow(*Rows.Picture, Y, Left, Right);
    const auto Copy = [&](std::int64_t Row, std::vector<std::uint8_t>& Into) {
        const std::uint8_t* Gray =
            GrayOfRow(*Rows.Picture, static_cast<std::int32_t>(Row), Left, Right);
        Into.assign(Gray, Gray + Rows.Length);
    };
    Copy(std::max<std::int64_t>(Y - 1, Rows.First), FAbove);
    Copy(std::min<std::int64_t>(Y + 1, Rows.Last), FBelow);
    const std::uint8_t* Middle = GrayOfRow(*Rows.Picture, Y, Left, Right);
    FMedian.resize(static_cast<std::size_t>(Rows.Length));
    for (std::size_t X = 0; X < FMedian.size(); ++X) {
        const std::uint8_t A = FAbove[X], B = Middle[X], C = FBelow[X];
        FMedian[X] = std::max(std::min(A, B), std::min(std::max(A, B), C));
    }
    return FMedian.data();
}

TTolerantReader::TLine TTolerantReader::Gray(const TLineSource& Lines, std::int32_t Line)
{
    const auto Offset = static_cast<float>(Lines.Offset);
    if (Lines.Angle == 0)
        return {Lines.Median
                    ? MedianRow(Lines, Line)
                    : GrayOfRow(*Lines.Picture, Line, Lines.Offset, Lines.Offset + Lines.Length),
                Lines.Length, Offset, Lines.Ends};
    if (Lines.FromColumns)
        return {&FColumns[static_cast<std::size_t>((Line - Lines.First) * Lines.Length)],
                Lines.Length, Offset, Lines.Ends};

    const double S = Lines.NormalStart + Line + 0.5;
    const auto [Enter, Leave, EnterSide, LeaveSide] = Span(Lines, Line);
    if (!(Leave - Enter >= 1))
        return {};
    const auto Length = static_cast<std::int32_t>(Leave - Enter);
    FGray.resize(static_cast<std::size_t>(Length));
    // Each sample the pixels around its place weigh by nearness (bilinear),
    // stepping a pixel along the line at a time, in the selection's rows.
    const std::int64_t Width = Lines.Width, Height = Lines.Height;
    const auto StepX = static_cast<float>(Lines.Cos), StepY = static_cast<float>(Lines.Sin);
    const auto MaxX = static_cast<float>(Width - 1), MaxY = static_cast<float>(Height - 1);
    auto X = static_cast<float>(-S * Lines.Sin + (Enter + 0.5) * Lines.Cos - 0.5);
    auto Y = static_cast<float>(S * Lines.Cos + (Enter + 0.5) * Lines.Sin - 0.5);
    const std::uint8_t* Rows = FRows.data();
    for (std::int32_t I = 0; I < Length; ++I, X += StepX, Y += StepY) {
        const float Px = std::clamp(X, 0.0f, MaxX), Py = std::clamp(Y, 0.0f, MaxY);
        const auto X0 = static_cast<std::int64_t>(Px), Y0 = static_cast<std::int64_t>(Py);
        const std::int64_t Right = X0 < Width - 1 ? 1 : 0;
        const std::int64_t Down = Y0 < Height - 1 ? Width : 0;
        const std::uint8_t* At = Rows + Y0 * Width + X0;
        const float Fx = Px - static_cast<float>(X0), Fy = Py - static_cast<float>(Y0);
        const float Top = At[0] + (At[Right] - At[0]) * Fx;
        const float Bottom = At[Down] + (At[Right + Down] - At[Down]) * Fx;
        FGray[static_cast<std::size_t>(I)] =
            static_cast<std::uint8_t>(Top + (Bottom - Top) * Fy + 0.5f);
    }
    return {FGray.data(),
            Length,
            static_cast<float>(Enter),
            {Lines.AtEdge[static_cast<std::size_t>(EnterSide)],
             Lines.AtEdge[static_cast<std::size_t>(LeaveSide)]}};
}

TTolerantReader::TSpan TTolerantReader::Span(const TLineSource& Lines, std::int32_t Line)
{
    // Where the line at distance S along the normal enters and leaves the
    // selection, by the side it crosses there: x = -S sin + T cos, y = S cos + T sin.
    const double S = Lines.NormalStart + Line + 0.5;
    TSpan Span{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0,
               0};
    const auto Slab = [&](double Start, double Step, double Size, int LowSide, int HighSide) {
        if (std::fabs(Step) < 1e-12) {
            if (Start < 0 || Start > Size)
                Span.Leave = -Span.Enter; // never inside
            return;
        }
        double Low = -Start / Step, High = (Size - Start) / Step;
        int LowAt = LowSide, HighAt = HighSide;
        if (Low > High) {
            std::swap(Low, High);
            std::swap(LowAt, HighAt);
        }
        if (Low > Span.Enter)
            Span.Enter = Low, Span.EnterSide = LowAt;
        if (High < Span.Leave)
            Span.Leave = High, Span.LeaveSide = HighAt;
    };
    Slab(-S * Lines.Sin, Lines.Cos, Lines.Width, 0, 2);
    Slab(S * Lines.Cos, Lines.Sin, Lines.Height, 1, 3);
    return Span;
}

bool TTolerantReader::MayCrossBars(const TLineSource& Lines, std::int32_t Line)
{
    TBarDirections& Bars = Directions();
    const TRect& Held = FHeld;
    if (Lines.Angle == 0) {
        const double Y = Line - Held.Top + 0.5;
        const double Start = Lines.Offset - Held.Left;
        return Bars.MayCrossOnLine(0, Start, Y, Start + Lines.Length, Y);
    }
    if (Lines.Angle == 90) {
        const double X = Line - Held.Left + 0.5;
        const double Start = Lines.Offset - Held.Top;
        return Bars.MayCrossOnLine(90, X, Start, X, Start + Lines.Length);
    }
    const TSpan Along = Span(Lines, Line);
    if (!(Along.Leave - Along.Enter >= 1))
        return false;
    const double S = Lines.NormalStart + Line + 0.5;
    const auto X = [&](double T) { return -S * Lines.Sin + T * Lines.Cos; };
    const auto Y = [&](double T) { return S * Lines.Cos + T * Lines.Sin; };
    return Bars.MayCrossOnLine(Lines.Angle, X(Along.Enter), Y(Along.Enter), X(Along.Leave),
                               Y(Along.Leave));
}

TTolerantReader::TLineSource TTolerantReader::AngledLines(std::int32_t Angle,
                                                          const TRect& Selection,
                                                          const TPixelRows& Picture) const
{
    TLineSource Lines;
    Lines.Angle = Angle;
    const double Radians = Angle * std::numbers::pi / 180;
    Lines.Cos = std::cos(Radians);
    Lines.Sin = std::sin(Radians);
    Lines.Width = Selection.Right - Selection.Left;
    Lines.Height = Selection.Bottom - Selection.Top;
    Lines.Corner = {Selection.Left, Selection.Top};
    Lines.AtEdge = {Selection.Left == 0, Selection.Top == 0, Selection.Right == Picture.Width,
                    Selection.Bottom == Picture.Height};
    // The selection's corners along the normal (-sin, cos) and along the lines.
    double Low = 0, High = 0, Along = 0;
    for (const auto& [X, Y] : {std::pair{0.0, 0.0},
                               {1.0 * Lines.Width, 0.0},
                               {0.0, 1.0 * Lines.Height},
                               {1.0 * Lines.Width, 1.0 * Lines.Height}}) {
        const double Normal = -X * Lines.Sin + Y * Lines.Cos;
        Low = std::min(Low, Normal);
        High = std::max(High, Normal);
        Along += (X * Lines.Cos + Y * Lines.Sin) / 4;
    }
    Lines.NormalStart = Low;
    Lines.First = 0;
    Lines.Last = std::max<std::int64_t>(0, static_cast<std::int64_t>(High - Low) - 1);
    Lines.Middle = Lines.Last / 2;
    Lines.Gated = true;
    Lines.Count = std::max(AngledLinesPerSelection,
                           static_cast<std::int64_t>((High - Low) / AngledLineSpacing));
    Lines.Centre = static_cast<float>(Along);
    return Lines;
}

namespace {

// The first and the last of the lines that read a candidate.
template <typename TCandidate> std::pair<std::int32_t, std::int32_t> Extent(const TCandidate& Of)
{
    const auto [First, Last] = std::minmax_element(Of.Lines.begin(), Of.Lines.end());
    return {*First, *Last};
}

// Whether places A and B overlap, or lie less than Reach apart.
bool WithinReach(const TRect& A, const TRect& B, std::int64_t Reach)
{
    return A.Left < B.Right + Reach && B.Left < A.Right + Reach && A.Top < B.Bottom + Reach &&
           B.Top < A.Bottom + Reach;
}

// Whether a symbol of Kind read as Text may be part of an EAN-13:
// an EAN-8, or a UPC-E of number system 1. An EAN-13's left half begins with
// a digit of odd parity, as the parities of number system 1 do; those of
// number system 0, nearly every UPC-E printed, begin with an even one.
bool MayBePartOfEan13(TSymbolKind Kind, std::string_view Text)
{
    return Kind == TSymbolKind::Ean8 || (Kind == TSymbolKind::UpcE && Text.starts_with('1'));
}

// Whether Short, read as a symbol of ShortKind, holds what a line across part
// of an EAN-13 whose text is Long reads. A line that leaves a symbol through
// the ends of its bars, as lines across a turned symbol do by its corners,
// sees paper beyond the part it crossed, and parts of an EAN-13 are symbols
// of the shorter kinds: its start guard, left half and centre guard are a
// UPC-E's bars, the parities of its first digit naming a check digit that
// holds one time in ten; its third to tenth digits with the bars around them
// an EAN-8's. The digits such a symbol holds of its own, a UPC-E's six and
// an EAN-8's first seven, then lie in a row in Long; two symbols printed
// apart share so many digits hardly ever.
bool ReadsPartOf(TSymbolKind ShortKind, std::string_view Short, TSymbolKind LongKind,
                 std::string_view Long)
{
    constexpr std::size_t Ean13Digits = 13, ShortDigits = 8;
    if (LongKind != TSymbolKind::Ean13 || !MayBePartOfEan13(ShortKind, Short) ||
        Long.size() < Ean13Digits || Short.size() < ShortDigits)
        return false;
    const std::string_view Own =
        ShortKind == TSymbolKind::UpcE ? Short.substr(1, 6) : Short.substr(0, 7);
    return Long.substr(0, Ean13Digits).find(Own) != std::string_view::npos;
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

bool TTolerantReader::PartOfAnother(const TCandidate& Candidate, std::size_t Needed) const
{
    if (!MayBePartOfEan13(Candidate.Kind, Candidate.Text))
        return false;
    const std::pair<std::int32_t, std::int32_t> Lines = Extent(Candidate);
    // Lines beside those that read it, as many as a text needs and half as
    // many as read it, began where it begins and went on: they found bars
    // where its quiet zone should be, or an EAN-13 past its centre guard.
    // The bars go on there, as an EAN-13's do beyond the part that a line
    // leaving it through the ends of its bars reads.
    const float Begun = Candidate.Reversed ? Candidate.End : Candidate.Start;
    const auto Barred = std::ranges::count_if(FBarredEnds, [&](const TBarredEnd& End) {
        const std::int32_t Apart =
            std::max({Lines.first - End.Line, End.Line - Lines.second, std::int32_t{0}});
        return (End.Kind == Candidate.Kind || End.Kind == TSymbolKind::Ean13) &&
               End.Reversed == Candidate.Reversed && Apart <= BesideModules * End.Module &&
               std::fabs(End.Begun - Begun) <= SameEndModules * End.Module + Apart;
    });
    if (const auto BarredLines = static_cast<std::size_t>(Barred);
        BarredLines >= Needed && 2 * BarredLines >= Candidate.Lines.size())
        return true;
    return std::ranges::any_of(Candidates(), [&](const TCandidate& Other) {
        if (!ReadsPartOf(Candidate.Kind, Candidate.Text, Other.Kind, Other.Text) ||
            !Counts(Other, Needed))
            return false;
        // Within the other's stretch along the lines, and across them no
        // further from the lines that read it than it is long: its bars go on
        // beyond those lines.
        const auto [OtherFirst, OtherLast] = Extent(Other);
        const auto Reach = static_cast<std::int32_t>(std::ceil(Other.End - Other.Start));
        return Candidate.Start < Other.End && Other.Start < Candidate.End &&
               Lines.first <= OtherLast + Reach && OtherFirst - Reach <= Lines.second;
    });
}

bool TTolerantReader::Counts(const TCandidate& Candidate, std::size_t Needed) const
{
    return Candidate.Lines.size() >= Needed && !Disputed(Candidate) &&
           !PartOfAnother(Candidate, Needed);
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
                                                           std::size_t Needed, TSymbolKinds Kinds,
                                                           const TTolerantOptions& Options)
{
    ForgetCandidates();
    const TCandidate* Best = nullptr;
    // Each line is read once, until the candidates are forgotten.
    FLinesRead.assign(static_cast<std::size_t>(Lines.Last - Lines.First + 1), false);
    const auto Read = [&](std::int32_t Line) {
        const auto At = static_cast<std::size_t>(Line - Lines.First);
        if (!FLinesRead[At]) {
            FLinesRead[At] = true;
            if (ReadLine(Lines, Line, Kinds) && !Options.All)
                Best = Confirmed(Needed, Lines.Centre);
        }
        // One that may be part of an EAN-13 that other lines show
        // (PartOfAnother) has every line read before it is given.
        return Best != nullptr && !MayBePartOfEan13(Best->Kind, Best->Text);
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
        FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Lines.Count, Every, Read);
        if (Best && MayBePartOfEan13(Best->Kind, Best->Text)) {
            ReadBesideShorterKinds(Lines, Kinds);
            Best = Confirmed(Needed, Lines.Centre);
        }
    } else {
        FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Lines.Count, Sampled, Read);
        // A text that too few lines of the sample read has the lines beside
        // them read first: a symbol that few lines cross (its bars cut short
        // by the picture's edge, or hardly longer than the sampled lines lie
        // apart) then counts without the lines around it all read.
        FBeside.clear();
        for (const auto& Candidate : Candidates())
            if (Candidate.Lines.size() < Needed)
                for (const std::int32_t Line : Candidate.Lines)
                    for (const std::int32_t Beside : {Line - 1, Line + 1})
                        if (Beside >= Lines.First && Beside <= Lines.Last)
                            FBeside.push_back(Beside);
        for (const std::int32_t Line : FBeside)
            Read(Line);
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
            if (Forgotten) {
                ForgetCandidates();
                FLinesRead.assign(FLinesRead.size(), false);
            }
        }
        if (!Settled && (Forgotten || Candidates().empty())) {
            FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Lines.Count,
                              Forgotten ? Every : NotSampled, Read);
        } else if (!Settled) {
            // Only the lines that may cross what does not count yet are
            // read: a symbol's bars are not as long as the symbol, so those
            // within its length of the lines that read it. Where the sample
            // read nothing, it is settled as it would be where every text counts.
            FBands.clear();
            for (const auto& Candidate : Candidates())
                if (!Counts(Candidate, Needed)) {
                    const auto [First, Last] = Extent(Candidate);
                    const auto Reach =
                        static_cast<std::int64_t>(std::ceil(Candidate.End - Candidate.Start));
                    FBands.push_back({First - Reach, Last + Reach});
                }
            FromMiddleOutward(Lines.First, Lines.Last, Lines.Middle, Lines.Count, NotSampled,
                              [&](std::int32_t Line) {
                                  return std::ranges::any_of(FBands,
                                                             [&](const auto& Band) {
                                                                 return Line >= Band.first &&
                                                                        Line <= Band.second;
                                                             }) &&
                                         Read(Line);
                              });
        }
        ReadBesideShorterKinds(Lines, Kinds);
        Best = Confirmed(Needed, Lines.Centre);
    }
    if (!Best)
        FDisagreed =
            FDisagreed || std::ranges::any_of(Candidates(), [&](const TCandidate& Candidate) {
                return Disputed(Candidate);
            });
    return Best;
}

void TTolerantReader::ReadBesideShorterKinds(const TLineSource& Lines, TSymbolKinds Kinds)
{
    // Gathered first: reading adds candidates. A line passed over for the
    // bars the measure saw there was never read.
    FShorterBeside.clear();
    for (const auto& Candidate : Candidates()) {
        if (!MayBePartOfEan13(Candidate.Kind, Candidate.Text))
            continue;
        const auto [First, Last] = Extent(Candidate);
        const float Module = (Candidate.End - Candidate.Start) /
                             (Candidate.Kind == TSymbolKind::UpcE ? UpcEModules : Ean8Modules);
        const auto Reach = static_cast<std::int64_t>(std::ceil(BesideModules * Module));
        for (std::int64_t Line = std::max<std::int64_t>(First - Reach, Lines.First);
             Line <= std::min<std::int64_t>(Last + Reach, Lines.Last); ++Line) {
            const auto At = static_cast<std::size_t>(Line - Lines.First);
            if (!FLinesRead[At] ||
                (Lines.Gated && !MayCrossBars(Lines, static_cast<std::int32_t>(Line))))
                FShorterBeside.push_back(static_cast<std::int32_t>(Line));
        }
    }
    std::sort(FShorterBeside.begin(), FShorterBeside.end());
    FShorterBeside.erase(std::unique(FShorterBeside.begin(), FShorterBeside.end()),
                         FShorterBeside.end());
    TLineSource Ungated = Lines;
    Ungated.Gated = false;
    for (const std::int32_t Line : FShorterBeside) {
        FLinesRead[static_cast<std::size_t>(Line - Lines.First)] = true;
        ReadLine(Ungated, Line, Kinds);
    }
}

const TTolerantReader::TCandidate*
TTolerantReader::SearchBlurred(TLineSource Rows, std::size_t Count, std::size_t Needed,
                               TSymbolKinds Kinds, const TTolerantOptions& Options)
{
    ForgetCandidates();
    Rows.Median = false;
    Rows.Gated = false;
    Rows.Blurred = true;
    // Each row once: rows spread evenly among those where a start was seen
    // (the middle of a symbol's bars reads better than their ends), then rows
    // from the middle outward, where the bars lie in a whole picture.
    std::vector<std::int32_t> RowsRead;
    // Once the rows left could not bring any text read to Needed rows, none
    // of them is read.
    const auto Hopeless = [&] {
        std::size_t Most = 0;
        for (const auto& Candidate : Candidates())
            Most = std::max(Most, Candidate.Lines.size());
        return Most + (Count - RowsRead.size()) < Needed;
    };
    const auto ReadRow = [&](std::int32_t Row, TStretch Seen) {
        if (RowsRead.size() == Count || Hopeless())
            return true;
        if (std::ranges::find(RowsRead, Row) != RowsRead.end())
            return false;
        RowsRead.push_back(Row);
        // Reading every symbol, what was read counts once every text read
        // does: a picture rarely holds two symbols this blurred.
        return ReadLine(Rows, Row, Kinds, Seen) && Confirmed(Needed, Rows.Centre) &&
               (!Options.All || std::ranges::all_of(Candidates(), [&](const auto& Other) {
                   return Counts(Other, Needed);
               }));
    };
    std::ranges::sort(FStartRows, {}, &TStartRow::Row);
    for (std::size_t Taken = 0; Taken < Count && !FStartRows.empty(); ++Taken) {
        const auto& Start = FStartRows[(2 * Taken + 1) * FStartRows.size() / (2 * Count)];
        if (ReadRow(Start.Row, Start.Seen))
            return Confirmed(Needed, Rows.Centre);
    }
    const bool Gated = Options.All;
    FromMiddleOutward(
        Rows.First, Rows.Last, Rows.Middle, Rows.Count, [](std::int64_t) { return true; },
        [&](std::int32_t Row) {
            return (Gated && !MayCrossBars(Rows, Row)) ? false : ReadRow(Row, {});
        });
    return Confirmed(Needed, Rows.Centre);
}

bool TTolerantReader::KeepAll(std::size_t Needed, const TLineSource& Lines,
                              TSelectionRead& Result) const
{
    // Places that overlap, or lie closer than a quarter of their extent: the
    // lines that read a symbol may come in bands apart, as noise allows.
    const auto Overlap = [](const TRect& A, const TRect& B) {
        return WithinReach(
            A, B,
            std::max({A.Right - A.Left, A.Bottom - A.Top, B.Right - B.Left, B.Bottom - B.Top}) / 4);
    };
    bool Kept = false;
    for (const auto& Candidate : Candidates()) {
        if (!Counts(Candidate, Needed))
            continue;
        TFoundSymbol Symbol{TextOf(Candidate, Needed), {}};
        Describe(Candidate, Needed, Lines, Symbol.Find);
        // The same symbol read along lines of another kind is kept once, with
        // its add-on where any kind of line read one.
        const auto Known = std::ranges::find_if(Result.Symbols, [&](const TFoundSymbol& Known) {
            return Known.Text.starts_with(Candidate.Text) &&
                   Known.Text.size() - Known.Find.AddOn.size() ==
                       Candidate.Text.size() + !Known.Find.AddOn.empty() &&
                   Overlap(Known.Find.Place, Symbol.Find.Place);
        });
        if (Known == Result.Symbols.end())
            Result.Symbols.push_back(std::move(Symbol));
        else if (Known->Find.AddOn.empty() && !Symbol.Find.AddOn.empty())
            *Known = std::move(Symbol);
        else
            continue;
        Kept = true;
    }
    return Kept;
}

bool TTolerantReader::AnyUnread(std::size_t Needed) const
{
    // Lines that cross a symbol near the ends of its bars, or through its
    // digits, fail where lines through its middle read it, and a line now and
    // then misreads its start: a symbol seen but not read is one whose start
    // two lines read alike, at the same place, where no symbol read began.
    // Read the other way, a line misreads a symbol's end as a start: a start
    // read backwards at a symbol's end is that symbol's. Two symbols stacked
    // one above the other, as on a book, begin at the same places, and are
    // told apart by what their starts read.
    const auto SameStart = [](const TUnread& Seen, float Place) {
        return std::fabs(Seen.Begun - Place) <= SameEndModules * Seen.Module;
    };
    const auto Explained = [&](const TUnread& Seen) {
        return std::ranges::any_of(Candidates(), [&](const TCandidate& Candidate) {
            if (!Counts(Candidate, Needed) || Seen.Start >= Candidate.End ||
                Candidate.Start >= Seen.End ||
                !(SameStart(Seen, Candidate.Start) || SameStart(Seen, Candidate.End)))
                return false;
            const std::string_view Read(Seen.Read.data(),
                                        std::ranges::find(Seen.Read, '\0') - Seen.Read.begin());
            return Seen.Reversed != Candidate.Reversed || Candidate.Text.starts_with(Read);
        });
    };
    for (std::size_t I = 0; I < FUnread.size(); ++I) {
        const TUnread& Seen = FUnread[I];
        if (Explained(Seen))
            continue;
        for (std::size_t Other = I + 1; Other < FUnread.size(); ++Other)
            if (FUnread[Other].Reversed == Seen.Reversed && FUnread[Other].Read == Seen.Read &&
                SameStart(FUnread[Other], Seen.Begun) && !Explained(FUnread[Other]))
                return true;
    }
    return false;
}

bool TTolerantReader::AnyBarsUnread(TSymbolKinds Kinds, const TSelectionRead& Result)
{
    const TRect& Held = FHeld;
    if (!(Kinds & JanFamily))
        return false;
    // The lines that read a symbol cross part of its bars' height, whose
    // digits lie beyond its bars: its bars and digits lie within half its
    // length across the lines, and its quiet zones within an eighth along them.
    FPlaces.clear();
    for (const auto& Symbol : Result.Symbols) {
        const TRect& Place = Symbol.Find.Place;
        const std::int64_t Long = std::max(Place.Right - Place.Left, Place.Bottom - Place.Top);
        const std::int32_t Angle = Symbol.Find.Angle;
        const auto Across = static_cast<std::int32_t>(Long / 2);
        const auto Along = static_cast<std::int32_t>(Angle % 90 == 0 ? Long / 8 : Long / 2);
        const std::int32_t X = Angle == 90 ? Across : Along, Y = Angle == 0 ? Across : Along;
        FPlaces.push_back({Place.Left - X - Held.Left, Place.Top - Y - Held.Top,
                           Place.Right + X - Held.Left, Place.Bottom + Y - Held.Top});
    }
    return Directions().AnyBarsOutside(FPlaces);
}

bool TTolerantReader::SettleSymbols(std::vector<TFoundSymbol>& Symbols)
{
    // Read along lines of different kinds, a symbol and a part of it: the
    // part lies within the symbol's length of the place the symbol was read.
    const auto Near = [](const TRect& Part, const TRect& Whole) {
        return WithinReach(Part, Whole,
                           std::max(Whole.Right - Whole.Left, Whole.Bottom - Whole.Top));
    };
    // One symbol read along lines of different kinds as two texts: places
    // that share at least half of the smaller one.
    const auto Same = [](const TRect& A, const TRect& B) {
        const auto Area = [](std::int64_t Width, std::int64_t Height) {
            return std::max<std::int64_t>(Width, 0) * std::max<std::int64_t>(Height, 0);
        };
        const std::int64_t Shared = Area(std::min(A.Right, B.Right) - std::max(A.Left, B.Left),
                                         std::min(A.Bottom, B.Bottom) - std::max(A.Top, B.Top));
        return 2 * Shared >= std::min(Area(A.Right - A.Left, A.Bottom - A.Top),
                                      Area(B.Right - B.Left, B.Bottom - B.Top));
    };
    const auto Own = [](const TFoundSymbol& Symbol) {
        return std::string_view(Symbol.Text).substr(0, Symbol.Text.find(' '));
    };
    bool Disputed = false;
    const auto Drop = [&](std::size_t I) {
        const TFoundSymbol& Symbol = Symbols[I];
        return std::ranges::any_of(Symbols, [&](const TFoundSymbol& Other) {
            if (ReadsPartOf(Symbol.Find.Kind, Symbol.Text, Other.Find.Kind, Other.Text) &&
                Near(Symbol.Find.Place, Other.Find.Place))
                return true;
            const bool Outvoted = Other.Find.Kind == Symbol.Find.Kind &&
                                  Own(Other) != Own(Symbol) &&
                                  Same(Symbol.Find.Place, Other.Find.Place) &&
                                  Other.Find.Lines.size() * OutvotedBy >= Symbol.Find.Lines.size();
            Disputed = Disputed || Outvoted;
            return Outvoted;
        });
    };
    // Whether each is dropped is told before any is: a symbol disputed by
    // another is dropped with it.
    FDropped.assign(Symbols.size(), false);
    for (std::size_t I = 0; I < Symbols.size(); ++I)
        FDropped[I] = Drop(I);
    std::size_t Kept = 0;
    for (std::size_t I = 0; I < Symbols.size(); ++I)
        if (!FDropped[I]) {
            if (Kept != I)
                Symbols[Kept] = std::move(Symbols[I]);
            ++Kept;
        }
    Symbols.resize(Kept);
    return !Disputed;
}

void TTolerantReader::OrderSymbols(std::vector<TFoundSymbol>& Symbols)
{
    // Top to bottom; symbols whose heights overlap form a band, read left to right.
    std::ranges::sort(Symbols, {}, [](const TFoundSymbol& Of) { return Of.Find.Place.Top; });
    for (std::size_t Band = 0; Band < Symbols.size();) {
        std::size_t End = Band + 1;
        for (std::int32_t Bottom = Symbols[Band].Find.Place.Bottom;
             End < Symbols.size() && Symbols[End].Find.Place.Top < Bottom; ++End)
            Bottom = std::max(Bottom, Symbols[End].Find.Place.Bottom);
        std::sort(Symbols.begin() + static_cast<std::ptrdiff_t>(Band),
                  Symbols.begin() + static_cast<std::ptrdiff_t>(End),
                  [](const TFoundSymbol& A, const TFoundSymbol& B) {
                      return A.Find.Place.Left < B.Find.Place.Left;
                  });
        Band = End;
    }
}

bool TTolerantReader::HoldColumns(const TPixelRows& Picture, const TRect& Held)
{
    const std::int64_t Width = Held.Right - Held.Left, Height = Held.Bottom - Held.Top;
    if (FColumnsHeld)
        return true;
    if (Height < MinColumnLength || Width * Height > MaxColumnPixels)
        return false;
    FColumns.resize(static_cast<std::size_t>(Width * Height));
    for (std::int32_t Y = Held.Top; Y < Held.Bottom; ++Y) {
        const std::uint8_t* Gray = GrayOfRow(Picture, Y, Held.Left, Held.Right);
        for (std::int64_t X = 0; X < Width; ++X)
            FColumns[static_cast<std::size_t>(X * Height + Y - Held.Top)] = Gray[X];
    }
    FColumnsHeld = true;
    return true;
}

bool TTolerantReader::MaySpeckle()
{
    if (!HoldRows())
        return true;
    return Speckled(FRows.data(), FHeld.Right - FHeld.Left, FHeld.Bottom - FHeld.Top);
}

bool TTolerantReader::HoldRows()
{
    if (FHeld.Bottom - FHeld.Top < MinColumnLength)
        return false;
    Directions();
    return FRowsHeld;
}

TBarDirections& TTolerantReader::Directions()
{
    if (!FDirectionsMeasured) {
        const std::int32_t Width = FHeld.Right - FHeld.Left, Height = FHeld.Bottom - FHeld.Top;
        struct TRows final : TBarDirections::TRows {
            TTolerantReader& Reader;
            bool Keep = false;
            explicit TRows(TTolerantReader& Reader) : Reader(Reader) {}
            const std::uint8_t* Row(std::int32_t Y) override
            {
                const TRect& Held = Reader.FHeld;
                const std::int32_t Width = Held.Right - Held.Left;
                const std::uint8_t* Gray =
                    Reader.GrayOfRow(*Reader.FPicture, Held.Top + Y, Held.Left, Held.Right);
                if (Keep)
                    std::copy_n(Gray, Width,
                                Reader.FRows.begin() + static_cast<std::ptrdiff_t>(Y) * Width);
                return Gray;
            }
        } Rows(*this);
        // Every row is read for the measure: its gray levels are kept for
        // the lines read after it, where they fit the bound of the columns'.
        Rows.Keep = std::int64_t{Width} * Height <= MaxColumnPixels;
        if (Rows.Keep)
            FRows.resize(static_cast<std::size_t>(std::int64_t{Width} * Height));
        FDirections.Measure(Rows, Width, Height);
        FDirectionsMeasured = true;
        FRowsHeld = Rows.Keep;
    }
    return FDirections;
}

void TTolerantReader::ReadNearAngle(std::int32_t Angle, const TRect& Held,
                                    const TPixelRows& Picture, TSymbolKinds Kinds,
                                    const TTolerantOptions& Options, TSelectionRead& Result)
{
    if (!Options.Angles || !HoldRows())
        return;
    for (const std::int32_t Near : NearAngles) {
        const TLineSource Lines = AngledLines((Angle + Near + 180) % 180, Held, Picture);
        if (Search(Lines, 2, Kinds, Options))
            KeepAll(2, Lines, Result);
    }
}

bool TTolerantReader::AnyAddOnUnsure(std::size_t Needed) const
{
    return std::ranges::any_of(Candidates(), [&](const TCandidate& Candidate) {
        return Counts(Candidate, Needed) && !Candidate.AddOns.empty() &&
               AgreedAddOn(Candidate, Needed).empty();
    });
}

std::string_view TTolerantReader::AgreedAddOn(const TCandidate& Candidate, std::size_t Needed)
{
    const auto Most = std::ranges::max_element(Candidate.AddOns, {},
                                               [](const auto& AddOn) { return AddOn.second; });
    if (Most == Candidate.AddOns.end() || Most->second < Needed)
        return {};
    for (const auto& Other : Candidate.AddOns)
        if (&Other != &*Most && 4 * Other.second >= Most->second)
            return {};
    return Most->first;
}

std::string TTolerantReader::TextOf(const TCandidate& Candidate, std::size_t Needed)
{
    const std::string_view AddOn = AgreedAddOn(Candidate, Needed);
    return AddOn.empty() ? Candidate.Text : Candidate.Text + ' ' + std::string(AddOn);
}

void TTolerantReader::Describe(const TCandidate& Candidate, std::size_t Needed,
                               const TLineSource& Lines, TTolerantFind& Find)
{
    Find.AddOn.assign(AgreedAddOn(Candidate, Needed));
    Find.FromColumns = Lines.FromColumns;
    Find.Angle = Lines.Angle;
    Find.Reversed = Candidate.Reversed;
    Find.Inverted = Candidate.Inverted;
    Find.Kind = Candidate.Kind;
    Find.Lines.assign(Candidate.Lines.begin(), Candidate.Lines.end());
    Find.Start = static_cast<std::int32_t>(std::floor(Candidate.Start));
    Find.End = static_cast<std::int32_t>(std::ceil(Candidate.End));
    const auto [First, Last] = std::minmax_element(Candidate.Lines.begin(), Candidate.Lines.end());
    if (Lines.Angle == 0) {
        Find.Place = {Find.Start, *First, Find.End, *Last + 1};
    } else if (Lines.Angle == 90) {
        Find.Place = {*First, Find.Start, *Last + 1, Find.End};
    } else {
        // The corners where the first and the last line meet the symbol's ends.
        double Left = INFINITY, Top = INFINITY, Right = -INFINITY, Bottom = -INFINITY;
        for (const std::int32_t Line : {*First, *Last})
            for (const float Along : {Candidate.Start, Candidate.End}) {
                const double S = Lines.NormalStart + Line + 0.5;
                const double X = Lines.Corner.X - S * Lines.Sin + Along * Lines.Cos;
                const double Y = Lines.Corner.Y + S * Lines.Cos + Along * Lines.Sin;
                Left = std::min(Left, X), Right = std::max(Right, X);
                Top = std::min(Top, Y), Bottom = std::max(Bottom, Y);
            }
        Find.Place = {static_cast<std::int32_t>(std::floor(Left)),
                      static_cast<std::int32_t>(std::floor(Top)),
                      static_cast<std::int32_t>(std::ceil(Right)),
                      static_cast<std::int32_t>(std::ceil(Bottom))};
    }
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
    FColumnsHeld = false;
    FDirectionsMeasured = false;
    FRowsHeld = false;
    FDisagreed = false;
    FAnyRead = false;
    FAnyEan13Read = false;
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

    bool Given = false; // a text, into Result
    const auto Decoded = [&](const std::string& Text) {
        Given = true;
        Result.Status = TSelectionRead::TStatus::Decoded;
        Result.Reason = "decoded";
        Result.Text.assign(Text);
        Result.Left = Left;
        Result.Right = Right;
        Result.Row = static_cast<std::int32_t>(Middle);
        if (!Result.Tolerant)
            Result.Tolerant.emplace();
    };
    // The candidate that counts as the result, and true. With Options.All,
    // every one is gathered instead, and true only when no line saw a symbol
    // that none read, which the next kind of line may read.
    bool Gathered = false;
    const TSymbolKinds Kinds = Options.Kinds ? Options.Kinds : KindsOf(Symbology);
    // The rows and columns of the picture that the selection holds.
    const TRect Held = {Left, static_cast<std::int32_t>(Top), Right,
                        static_cast<std::int32_t>(std::max(Top, Bottom + 1))};
    FHeld = Held;
    FPicture = &Picture;
    const auto Found = [&](const TCandidate& Best, std::size_t Needed, const TLineSource& Lines) {
        if (Options.All) {
            const bool Kept = KeepAll(Needed, Lines, Result);
            Gathered = Kept || Gathered;
            const bool Unread = AnyUnread(Needed) || AnyBarsUnread(Kinds, Result);
            // Lines that cross a symbol aslant may miss its add-on; a symbol
            // read before, and kept as it was, has been read as well as it can.
            if (Kept && (Lines.Angle % 90 != 0 || AnyAddOnUnsure(Needed)))
                ReadNearAngle(Lines.Angle, Held, Picture, Kinds, Options, Result);
            return !Unread;
        }
        Decoded(TextOf(Best, Needed));
        Describe(Best, Needed, Lines, *Result.Tolerant);
        return true;
    };
    // The symbols gathered as the result, the first of them top to bottom,
    // then left to right, as its text; false when none were.
    const auto Finish = [&] {
        if (!Gathered)
            return false;
        // Texts disputed there are no text: the lines' message says so.
        FDisagreed = !SettleSymbols(Result.Symbols) || FDisagreed;
        if (Result.Symbols.empty())
            return false;
        OrderSymbols(Result.Symbols);
        Decoded(Result.Symbols.front().Text);
        *Result.Tolerant = Result.Symbols.front().Find;
        return true;
    };
    Result.Symbols.clear();
    FUnread.clear();
    FStartRows.clear();

    const bool Searchable =
        Right > Left && Middle >= Top && Middle <= Bottom && Middle <= INT32_MAX;
    // Reads the lines of each kind in turn until one kind settles what is
    // read: a text given, or every symbol gathered.
    const auto SearchLines = [&] {
        if (Searchable) {
            TLineSource Rows;
            Rows.Picture = &Picture;
            Rows.Count = LinesPerSelection;
            Rows.First = Top;
            Rows.Last = Bottom;
            Rows.Middle = Middle;
            Rows.Length = Right - Left;
            Rows.Offset = Left;
            Rows.Ends = {Left == 0, Right == Picture.Width};
            Rows.Centre = (static_cast<float>(Left) + static_cast<float>(Right)) / 2;
            // Reading every symbol of a whole picture, rows that cross no
            // bars are not read here; the median rows below are read all the
            // same, so that a symbol too blurred for its bars to show as such
            // still reads along them.
            Rows.Gated = Options.All;
            const std::size_t Needed = OneRow ? 1 : 2;
            if (const TCandidate* Best = Search(Rows, Needed, Kinds, Options);
                Best && Found(*Best, Needed, Rows)) {
                return;
            }
            // Specks of noise break the rows apart; each row's median with the
            // rows beside it has none. Where rows read a symbol, the specks
            // were too few to break every row, unless the picture shows many.
            if (Bottom - Top >= 2 && (!Gathered || MaySpeckle())) {
                Rows.Median = true;
                // Specks of noise hide bars from their measure too.
                Rows.Gated = false;
                Rows.Count = MedianLinesPerSelection;
                if (const TCandidate* Best = Search(Rows, Needed, Kinds, Options);
                    Best && Found(*Best, Needed, Rows)) {
                    return;
                }
            }

            const std::int64_t Height = Bottom - Top + 1;
            if (Options.Columns) {
                TLineSource Columns;
                Columns.Angle = 90;
                Columns.Count = LinesPerSelection;
                Columns.First = Left;
                Columns.Last = Right - 1;
                Columns.Middle = (std::int64_t{Left} + Right) / 2;
                Columns.Length = static_cast<std::int32_t>(Height);
                Columns.Offset = static_cast<std::int32_t>(Top);
                Columns.Ends = {Top == 0, Bottom == Picture.Height - 1};
                Columns.Centre = static_cast<float>(Top + Bottom + 1) / 2;
                Columns.FromColumns = true;
                Columns.Gated = true;
                // Lines along which no bars point cross none squarely: they
                // are not read.
                if (const TCandidate* Best =
                        Directions().MayCross(Columns.Angle) && HoldColumns(Picture, Held)
                            ? Search(Columns, 2, Kinds, Options)
                            : nullptr;
                    Best && Found(*Best, 2, Columns)) {
                    return;
                }
                if (Options.Angles && HoldRows()) {
                    for (std::int32_t Angle = AngleStep; Angle < 180; Angle += AngleStep) {
                        if (Angle == 90 || !Directions().MayCross(Angle))
                            continue;
                        const TLineSource Lines = AngledLines(Angle, Held, Picture);
                        if (const TCandidate* Best = Search(Lines, 2, Kinds, Options);
                            Best && Found(*Best, 2, Lines)) {
                            return;
                        }
                    }
                }
            }
            // Where no line read an EAN-13, one blurred past its edges may,
            // on the rows where a start was seen: a few rows read so must not
            // settle what lines read and disputed.
            if (!Gathered && !FAnyEan13Read && (Kinds & KindBit(TSymbolKind::Ean13))) {
                if (const TCandidate* Best =
                        SearchBlurred(Rows, BlurredLinesPerSelection, Needed, Kinds, Options);
                    Best && Found(*Best, Needed, Rows)) {
                    return;
                }
            }
        }
    };
    try {
        SearchLines();
        if (Options.All ? Finish() : Given)
            return;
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
    else if (ExactRead && !(Kinds & KindBit(Symbology == TSymbology::Jan ? TSymbolKind::Ean13
                                                                         : TSymbolKind::Code39)))
        NotDecoded(Result, Messages::NotJan); // an EAN-13 where only shorter kinds are read
    else if (ExactRead && Symbology == TSymbology::Jan && !JanCheckDigitIsValid(Result.Text))
        NotDecoded(Result, Messages::JanCheckDigit);
    else if (ExactRead)
        NotDecoded(Result, Messages::Unconfirmed);
}
