#include "decode/ReadBarcode.h"

#include "decode/Messages.h"
#include "decode/Symbology.h"

#include "base/Checked.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

using namespace Symbology;

// Each failure message with its code for scripts. The start and stop messages
// go on with the characters read, so they are matched by their beginning.
struct TFailureReason {
    std::string_view Message;
    std::string_view Code;
    bool Prefix = false;
};
constexpr TFailureReason FailureReasons[] = {
    {Messages::NotBarcodeData, "no-dark-pixel"},
    {Messages::NotJan, "jan-run-count"},
    {Messages::JanLeftGuard, "jan-left-guard"},
    {Messages::JanPrefix, "jan-prefix"},
    {Messages::JanCentreGuard, "jan-centre-guard"},
    {Messages::JanRightCharacter, "jan-right-character"},
    {Messages::JanRightGuard, "jan-right-guard"},
    {Messages::Code39RunCount, "code39-run-count"},
    {Messages::Code39TooShort, "code39-too-short"},
    {Messages::Code39NotWideEnough, "code39-not-wide-enough"},
    {Messages::Code39TooWide, "code39-too-wide"},
    {Messages::Code39Balance, "code39-balance"},
    {Messages::Code39Start, "code39-start", true},
    {Messages::Code39Stop, "code39-stop", true},
    {Messages::LeftQuietZone, "left-quiet-zone"},
    {Messages::RightQuietZone, "right-quiet-zone"},
    {Messages::Code39CharacterWidth, "code39-character-width"},
    {Messages::Code39Character, "code39-character"},
    {Messages::JanCheckDigit, "jan-check-digit"},
    {Messages::RowsDisagree, "rows-disagree"},
    {Messages::RowsUnconfirmed, "rows-unconfirmed"},
    {Messages::Unconfirmed, "unconfirmed"},
    {Messages::Code39CheckCharacter, "code39-check-character"},
    {Messages::Code39FullAscii, "code39-full-ascii"},
};

// The index of the first non-zero cell in [First, End), or End. Reads a word at
// a time: margins are most of a scan row.
std::int32_t FirstDark(const std::uint8_t* Data, std::int32_t First, std::int32_t End)
{
    std::uint64_t Word;
    while (First + 8 <= End && (std::memcpy(&Word, Data + First, 8), Word == 0))
        First += 8;
    while (First < End && Data[First] == 0)
        ++First;
    return First;
}

// The index of the last non-zero cell in [First, Last], or First - 1.
std::int32_t LastDark(const std::uint8_t* Data, std::int32_t First, std::int32_t Last)
{
    std::uint64_t Word;
    while (Last - 8 >= First - 1 && (std::memcpy(&Word, Data + Last - 7, 8), Word == 0))
        Last -= 8;
    while (Last >= First && Data[Last] == 0)
        --Last;
    return Last;
}

} // namespace

bool TrimBarcodeData(const std::uint8_t* Data, std::int32_t HighIndex, TBarcodeData& Trimmed,
                     std::string& Message)
{
    const std::int32_t First = HighIndex < 0 ? 0 : FirstDark(Data, 0, HighIndex + 1);
    if (First > HighIndex) {
        Message = Messages::NotBarcodeData;
        return false;
    }
    const std::int32_t Last = LastDark(Data, First, HighIndex);
    Trimmed.assign(Data + First, Data + Last + 1);
    return true;
}

std::int32_t ToRunLengths(const TBarcodeData& Cells, TBarcodeData& Widths)
{
    Checked::Index(0, Cells.size());
    Widths.clear();
    Widths.reserve(std::min<std::size_t>(Cells.size(), 1024));
    std::uint8_t Current = Cells[0];
    std::int64_t Count = 1;
    for (std::size_t Index = 1; Index < Cells.size(); ++Index) {
        if (Cells[Index] == Current) {
            ++Count;
            continue;
        }
        Widths.push_back(Checked::ToByte(Count));
        Current = Cells[Index];
        Count = 1;
    }
    Widths.push_back(Checked::ToByte(Count));
    return static_cast<std::int32_t>(Widths.size());
}

char FindJanPrefix(const std::int32_t* Parity, std::int32_t HighIndex)
{
    for (std::size_t Digit = 0; Digit < JanPrefixParity.size(); ++Digit) {
        const auto& Row = JanPrefixParity[Digit];
        bool Matches = true;
        for (std::int32_t Position = 0; Position <= HighIndex && Matches; ++Position) {
            Checked::Index(Position, Row.size());
            Matches = Row[Position] == Parity[Position];
        }
        if (Matches)
            return DigitChar(static_cast<int>(Digit));
    }
    return '\0';
}

bool ReadJan(const std::uint8_t* Data, std::int32_t HighIndex, std::string& Text,
             std::string& Message)
{
    TBarcodeData Trimmed;
    if (!TrimBarcodeData(Data, HighIndex, Trimmed, Message))
        return false;

    TBarcodeData Widths;
    if (ToRunLengths(Trimmed, Widths) != JanRunCount) {
        Message = Messages::NotJan;
        return false;
    }
    NormaliseByFirstBar(Widths);
    const auto Groups = JanGroupValues(Widths);

    Text.clear();
    if (Groups[LeftGuardGroup] != GuardValue) {
        Message = Messages::JanLeftGuard;
        return false;
    }

    std::array<std::int32_t, DigitsPerHalf> Parity{};
    for (std::size_t Position = 0; Position < DigitsPerHalf; ++Position) {
        const auto Value = Groups[FirstLeftDigitGroup + Position];
        if (const int Odd = DigitOf(JanOddSet, Value); Odd >= 0) {
            Text += DigitChar(Odd);
            Parity[Position] = OddParity;
        } else if (const int Even = DigitOf(JanEvenSet, Value); Even >= 0) {
            Text += DigitChar(Even);
            Parity[Position] = EvenParity;
        } else {
            Parity[Position] = NoParity;
        }
    }
    const char Prefix = FindJanPrefix(Parity.data(), DigitsPerHalf - 1);
    if (Prefix == '\0') {
        Message = Messages::JanPrefix;
        return false;
    }
    Text.insert(Text.begin(), Prefix);

    if (Groups[CentreGuardGroup] != CentreGuardValue) {
        Message = Messages::JanCentreGuard;
        return false;
    }

    // A right-half digit that matches no pattern is a failure: reporting the
    // other twelve as a read would show a wrong number as if it were right.
    bool AllRightDigitsRead = true;
    for (std::size_t Position = 0; Position < DigitsPerHalf; ++Position) {
        if (const int Digit = DigitOf(JanRightSet, Groups[FirstRightDigitGroup + Position]);
            Digit >= 0)
            Text += DigitChar(Digit);
        else
            AllRightDigitsRead = false;
    }
    if (!AllRightDigitsRead) {
        Message = Messages::JanRightCharacter;
        return false;
    }

    if (Groups[RightGuardGroup] != GuardValue) {
        Message = Messages::JanRightGuard;
        return false;
    }
    return true;
}

const char* SymbolKindName(TSymbolKind Kind, std::string_view Text)
{
    switch (Kind) {
    case TSymbolKind::Ean13:
        return !Text.empty() && Text[0] == '0' ? "UPC-A" : "EAN-13";
    case TSymbolKind::Ean8:
        return "EAN-8";
    case TSymbolKind::UpcE:
        return "UPC-E";
    case TSymbolKind::Code39:
        break;
    }
    return "Code 39";
}

bool JanCheckDigitIsValid(std::string_view Digits)
{
    if (Digits.size() != 13)
        return false;
    int Sum = 0;
    for (std::size_t I = 0; I < Digits.size(); ++I) {
        if (Digits[I] < '0' || Digits[I] > '9')
            return false;
        Sum += (Digits[I] - '0') * (I % 2 == 0 ? 1 : 3);
    }
    return Sum % 10 == 0;
}

bool ReadCode39(const std::uint8_t* Data, std::int32_t HighIndex, std::string& Text,
                std::string& Message)
{
    TBarcodeData Trimmed;
    if (!TrimBarcodeData(Data, HighIndex, Trimmed, Message))
        return false;

    TBarcodeData Runs;
    const std::int32_t RunCount = ToRunLengths(Trimmed, Runs);
    if (!IsCode39Gap(RunCount)) {
        Message = Messages::Code39RunCount;
        return false;
    }
    const std::int32_t CharacterCount = (RunCount + 1) / Code39RunsPerCharacter;
    if (CharacterCount < Code39MinimumCharacters) {
        Message = Messages::Code39TooShort;
        return false;
    }

    // The references are the start character's narrow first bar and wide first
    // space, read once.
    const std::int32_t Thin = Runs[0];
    const std::int32_t Thick = Runs[1];
    if (!Code39ThickIsWideEnough(Thin, Thick)) {
        Message = Messages::Code39NotWideEnough;
        return false;
    }
    if (!Code39ThickIsNotTooWide(Thin, Thick)) {
        Message = Messages::Code39TooWide;
        return false;
    }

    // Each element's entry becomes 1 (wide) or 0 (narrow) in place. Gaps are
    // neither tested nor changed.
    for (std::int32_t Index = 0; Index < RunCount; ++Index) {
        if (IsCode39Gap(Index))
            continue;
        const TElementClass Class = ClassifyCode39Element(Runs[Index], Thin, Thick);
        if (Class == TElementClass::Neither) {
            Message = Messages::Code39Balance;
            return false;
        }
        Runs[Index] = Class == TElementClass::Wide ? 1 : 0;
    }

    Text.clear();
    for (std::int32_t Character = 0; Character < CharacterCount; ++Character) {
        std::uint32_t Value = 0;
        for (std::int32_t Element = 0; Element < Code39Elements; ++Element)
            Value = Value << 1 | Runs[Character * Code39RunsPerCharacter + Element];
        Text += Code39ByValue[Value];
    }

    if (Text.front() != Code39StartStop) {
        Message = std::string(Messages::Code39Start) + Text;
        return false;
    }
    // "*" is no data character: one inside ends a symbol there, and what
    // follows is no part of it.
    if (Text.back() != Code39StartStop || Text.find(Code39StartStop, 1) != Text.size() - 1) {
        Message = std::string(Messages::Code39Stop) + Text;
        return false;
    }
    Text.erase(Text.begin());
    Text.pop_back();
    return true;
}

std::string_view FailureReason(std::string_view Message)
{
    for (const auto& Reason : FailureReasons)
        if (Reason.Prefix ? Message.starts_with(Reason.Message) : Message == Reason.Message)
            return Reason.Code;
    return {};
}
