// CODE39 on an edge row: the symbol is found by its start character with a
// quiet zone before it, and each character's wide and narrow elements are told
// apart within the character, bars and spaces each by their own split.

#include "decode/Symbology.h"
#include "decode/TolerantRow.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using namespace Symbology;

// Least light before the start and after the stop character, in widths of a
// character (about 13 to 16 narrow elements).
constexpr float QuietZoneCharacters = 0.5f;
// The gap between two characters is narrower than the quiet zone.
constexpr float MaxGapCharacters = QuietZoneCharacters;
// Each character's width against its neighbour's; beyond this the row has
// lost or gained an edge.
constexpr float CharacterWidthRatio = 1.3f;
// A wide element is at least this much wider than every narrow element of its
// kind; the standard's wide elements are 2 to 3 times the narrow ones.
constexpr float MinWideToNarrow = 1.3f;
// Bars are all narrow in the four characters without a wide bar: they may
// differ by less than a narrow from a wide.
constexpr float MaxNarrowSpread = MinWideToNarrow;
// Mean wide against mean narrow, at most.
constexpr float MaxWideToNarrow = 5.0f;

struct TCharacterRead {
    char Character = Code39Unknown;
    // The widest narrow element over the narrowest wide one, of the kind where
    // they lie closest: 0 is a perfect character, 1 no split at all.
    float Distance = 1;
};

// The indexes of the Count widest of Widths.
template <std::size_t N> std::uint32_t WidestMask(const std::array<float, N>& Widths, int Count)
{
    // Widest first, the earlier of equal widths first: an insertion sort, as
    // std::stable_sort would take a buffer from the heap.
    std::array<std::size_t, N> Order{};
    for (std::size_t I = 0; I < N; ++I) {
        std::size_t At = I;
        for (; At > 0 && Widths[Order[At - 1]] < Widths[I]; --At)
            Order[At] = Order[At - 1];
        Order[At] = I;
    }
    std::uint32_t Mask = 0;
    for (int I = 0; I < Count; ++I)
        Mask |= 1u << Order[I];
    return Mask;
}

// Narrowest wide over widest narrow, with Mask marking the wide elements; the
// widths of each kind are added to Wide and Narrow.
template <std::size_t N>
float Separation(const std::array<float, N>& Widths, std::uint32_t Mask, float& Wide, float& Narrow)
{
    float LeastWide = std::numeric_limits<float>::infinity(), MostNarrow = 0;
    for (std::size_t I = 0; I < N; ++I) {
        if (Mask >> I & 1u) {
            LeastWide = std::min(LeastWide, Widths[I]);
            Wide += Widths[I];
        } else {
            MostNarrow = std::max(MostNarrow, Widths[I]);
            Narrow += Widths[I];
        }
    }
    return MostNarrow > 0 ? LeastWide / MostNarrow : 0;
}

// The character of nine runs from bar run First. Every Code 39 character has
// either two wide bars and one wide space, or no wide bar and three wide
// spaces; both readings are tried and the one with the clearer split is kept.
TCharacterRead ReadCharacter(const TEdgeRow& Row, std::int32_t First, float& NarrowWidth)
{
    std::array<float, 5> Bars{};
    std::array<float, 4> Spaces{};
    for (std::int32_t I = 0; I < 5; ++I)
        Bars[I] = Row.RunWidth(First + 2 * I);
    for (std::int32_t I = 0; I < 4; ++I)
        Spaces[I] = Row.RunWidth(First + 2 * I + 1);

    TCharacterRead Best;
    for (const int WideBars : {2, 0}) {
        const std::uint32_t BarMask = WideBars ? WidestMask(Bars, 2) : 0;
        const std::uint32_t SpaceMask = WidestMask(Spaces, WideBars ? 1 : 3);
        float Wide = 0, Narrow = 0;
        float BarSplit;
        if (WideBars) {
            BarSplit = Separation(Bars, BarMask, Wide, Narrow);
        } else {
            const auto [Least, Most] = std::minmax_element(Bars.begin(), Bars.end());
            if (!(*Least > 0) || *Most / *Least >= MaxNarrowSpread)
                continue;
            BarSplit = std::numeric_limits<float>::infinity();
            for (const float Bar : Bars)
                Narrow += Bar;
        }
        const float SpaceSplit = Separation(Spaces, SpaceMask, Wide, Narrow);
        const float Split = std::min(BarSplit, SpaceSplit);
        const float MeanWide = Wide / 3, MeanNarrow = Narrow / 6;
        if (Split < MinWideToNarrow || MeanWide > MaxWideToNarrow * MeanNarrow)
            continue;
        if (1 / Split >= Best.Distance)
            continue;
        std::uint32_t Value = 0;
        for (int Element = 0; Element < Code39Elements; ++Element) {
            const std::uint32_t Mask = Element % 2 == 0 ? BarMask : SpaceMask;
            Value = Value << 1 | (Mask >> (Element / 2) & 1u);
        }
        Best = {Code39ByValue[Value], 1 / Split};
        NarrowWidth = MeanNarrow;
    }
    return Best;
}

float CharacterWidth(const TEdgeRow& Row, std::int32_t First)
{
    return Row.RunEnd(First + Code39Elements - 1) - Row.RunStart(First);
}

// One attempt to read a symbol whose start character begins with bar run
// First. On success Last is the symbol's last run (the stop's last bar).
bool ReadSymbol(const TEdgeRow& Row, std::int32_t First, TRowSymbol& Symbol, TAttemptTrace& Trace,
                std::int32_t& Last)
{
    // Every character, the stop included, is followed by a run: a gap or the
    // quiet zone.
    const auto Fits = [&](std::int32_t Character) {
        return Character + Code39Elements < Row.RunCount();
    };
    if (!Fits(First))
        return false;
    float Narrow = 0;
    float Width = CharacterWidth(Row, First);
    // Without a quiet zone before it, a start is tried only for a trace, and
    // only where the line's start cuts that quiet zone (see TAttemptTrace).
    const float QuietZone = QuietZoneCharacters * Width;
    const bool QuietBefore = Row.RunWidth(First - 1) >= QuietZone;
    if (!QuietBefore && !(Trace.Kept() && Row.RunStart(First) < QuietZone))
        return false;
    const TCharacterRead Start = ReadCharacter(Row, First, Narrow);
    if (Start.Character != Code39StartStop)
        return false;
    const float Left = Row.RunStart(First);
    float Right = Row.RunEnd(First + Code39Elements - 1);
    Trace.Begin(Left, Right, Narrow, TSymbolKind::Code39, QuietBefore);
    Trace.Character(Start.Character, Start.Distance);

    std::int32_t Characters = 1; // read so far, the start included
    std::string Text;
    std::int32_t Character = First;
    for (;;) {
        const std::int32_t Gap = Character + Code39Elements;
        const std::int32_t Next = Gap + 1;
        if (!Fits(Next))
            return Trace.Fail(TRowStop::NoStopCharacter);
        if (Row.RunWidth(Gap) >= MaxGapCharacters * Width)
            return Trace.Fail(TRowStop::WideGap, Characters + 1);
        const float NextWidth = CharacterWidth(Row, Next);
        if (NextWidth > CharacterWidthRatio * Width || Width > CharacterWidthRatio * NextWidth)
            return Trace.Fail(TRowStop::CharacterWidth, Characters + 1);
        const TCharacterRead Read = ReadCharacter(Row, Next, Narrow);
        Trace.Character(Read.Character, Read.Distance);
        ++Characters;
        if (Read.Character == Code39Unknown)
            return Trace.Fail(TRowStop::NoPattern, Characters);
        Right = Row.RunEnd(Next + Code39Elements - 1);
        Trace.Reached(Right);
        Trace.Advance();
        Trace.Recognised();
        Character = Next;
        Width = NextWidth;
        if (Read.Character == Code39StartStop)
            break;
        Text += Read.Character;
    }
    if (Text.empty())
        return Trace.Fail(TRowStop::NoCharacters);
    if (Row.RunWidth(Character + Code39Elements) < QuietZoneCharacters * Width)
        return Trace.Fail(TRowStop::RightQuietZone);
    Trace.Advance();
    if (!QuietBefore)
        return Trace.Fail(TRowStop::LeftQuietZone);
    Trace.Read();
    Symbol = {};
    Symbol.Text = Text;
    Symbol.Left = Left;
    Symbol.Right = Right;
    Symbol.Kind = TSymbolKind::Code39;
    Last = Character + Code39Elements - 1;
    return true;
}

} // namespace

void FindCode39Symbols(const TEdgeRow& Row, std::vector<TRowSymbol>& Found, TRowTrace* Trace)
{
    for (std::int32_t First = 1; First < Row.RunCount(); First += 2) {
        TRowTrace Attempt = Trace ? Trace->Fresh() : TRowTrace();
        TAttemptTrace Recorder(Trace ? &Attempt : nullptr);
        TRowSymbol Symbol;
        std::int32_t Last = First;
        const bool Read = ReadSymbol(Row, First, Symbol, Recorder, Last);
        if (Trace && Attempt.Progress > Trace->Progress)
            *Trace = std::move(Attempt);
        if (Read) {
            Found.push_back(std::move(Symbol));
            First = Last;
        }
    }
}
