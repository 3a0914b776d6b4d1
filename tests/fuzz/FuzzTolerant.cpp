// Tolerant reading of arbitrary pictures and selections: every read gives a
// well-formed result, a JAN text always passes its kind's check digit (an
// add-on after a space has 2 or 5 digits), and nothing
// else happens; given the gray levels straight, it reads the same. Byte 0:
// bit 0 CODE39, bit 1 columns, bit 2 explain, bit 3 every symbol, bit 4 read
// again with the gray levels given, bit 5 angles; bytes 1-2 and 3-4: the
// picture's width
// (1 to 512) and height (1 to 64); bytes 5-20: the selection's Left, Top,
// Right and Bottom; the rest: gray levels, repeated to fill the picture.

#include "decode/Explain.h"
#include "decode/JanMeaning.h"
#include "decode/ReadBarcode.h"
#include "reading/ReadTolerant.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Whether Text is a JAN text of Kind whose check digit holds, with an add-on
// of 2 or 5 digits after a space, or none.
bool JanTextHolds(const std::string& Text, TSymbolKind Kind)
{
    const std::size_t Space = Text.find(' ');
    const std::string Main = Text.substr(0, Space);
    if (Space != std::string::npos) {
        const std::string AddOn = Text.substr(Space + 1);
        if ((AddOn.size() != 2 && AddOn.size() != 5) ||
            AddOn.find_first_not_of("0123456789") != std::string::npos)
            return false;
    }
    switch (Kind) {
    case TSymbolKind::Ean13:
        return JanCheckDigitIsValid(Main);
    case TSymbolKind::Ean8:
        return Main.size() == 8 && JanCheckDigitIsValid("00000" + Main);
    case TSymbolKind::UpcE:
        // A UPC-A is an EAN-13 whose first digit is 0.
        return Main.size() == 8 &&
               JanCheckDigitIsValid(std::string(1, '0').append(UpcAOfUpcE(Main)));
    case TSymbolKind::Code39:
        break;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    constexpr std::size_t Header = 21;
    if (Size <= Header)
        return 0;
    const std::uint8_t Flags = Data[0];
    std::uint16_t Width, Height;
    std::memcpy(&Width, Data + 1, 2);
    std::memcpy(&Height, Data + 3, 2);
    Width = static_cast<std::uint16_t>(Width % 512 + 1);
    Height = static_cast<std::uint16_t>(Height % 64 + 1);
    TRect Selection;
    std::memcpy(&Selection.Left, Data + 5, 4);
    std::memcpy(&Selection.Top, Data + 9, 4);
    std::memcpy(&Selection.Right, Data + 13, 4);
    std::memcpy(&Selection.Bottom, Data + 17, 4);

    const std::uint8_t* Levels = Data + Header;
    const std::size_t LevelCount = Size - Header;
    std::vector<std::uint8_t> Pixels(3 * std::size_t{Width} * Height);
    for (std::size_t I = 0; I < Pixels.size(); ++I)
        Pixels[I] = Levels[(I / 3) % LevelCount];
    const TPixelRows Picture{
        Width, Height, [&](std::int32_t Y) {
            if (Y < 0 || Y >= Height)
                std::abort(); // a row outside the picture was asked for
            return &Pixels[3 * std::size_t{Width} * static_cast<std::size_t>(Y)];
        }};
    const auto Symbology = Flags & 1 ? TSymbology::Code39 : TSymbology::Jan;
    TTolerantReader Reader;
    const auto Read = Reader.Read(Picture, Selection, Symbology,
                                  {.Columns = (Flags & 2) != 0,
                                   .Angles = (Flags & 32) != 0,
                                   .Explain = (Flags & 4) != 0,
                                   .All = (Flags & 8) != 0});
    if (Read.Status == TSelectionRead::TStatus::Decoded) {
        if (Read.Text.empty())
            std::abort();
        if (Symbology == TSymbology::Jan &&
            !(Read.Tolerant && JanTextHolds(Read.Text, Read.Tolerant->Kind)))
            std::abort();
    }
    if (Read.Tolerant) {
        if (Read.Status != TSelectionRead::TStatus::Decoded || Read.Tolerant->Lines.empty() ||
            Read.Tolerant->Start > Read.Tolerant->End ||
            Read.Tolerant->Place.Left > Read.Tolerant->Place.Right ||
            Read.Tolerant->Place.Top > Read.Tolerant->Place.Bottom)
            std::abort();
    }
    // Every symbol listed is a text read, the first of them the result's.
    for (const auto& Symbol : Read.Symbols)
        if (Symbol.Text.empty() ||
            (Symbology == TSymbology::Jan && !JanTextHolds(Symbol.Text, Symbol.Find.Kind)))
            std::abort();
    if (!Read.Symbols.empty() && Read.Symbols.front().Text != Read.Text)
        std::abort();
    if (Flags & 4)
        ExplainTrace(Reader.Trace(), Reader.TraceFromColumns());
    if (Flags & 16) {
        // Gray pixels are their own gray levels.
        std::vector<std::uint8_t> Gray(Pixels.size() / 3);
        for (std::size_t I = 0; I < Gray.size(); ++I)
            Gray[I] = Pixels[3 * I];
        TPixelRows Given = Picture;
        Given.GrayLevels = [&](std::int32_t Y) {
            if (Y < 0 || Y >= Height)
                std::abort();
            return &Gray[std::size_t{Width} * static_cast<std::size_t>(Y)];
        };
        const auto Again = TTolerantReader().Read(
            Given, Selection, Symbology,
            {.Columns = (Flags & 2) != 0, .Angles = (Flags & 32) != 0, .All = (Flags & 8) != 0});
        if (Again.Status != Read.Status || Again.Text != Read.Text)
            std::abort();
    }
    return 0;
}
