#include "decode/ReadBarcode.h"

#include "toolkit/Checked.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

namespace Messages {
constexpr std::string_view NotBarcodeData = "バーコードデータではありません。";

constexpr std::string_view NotJan = "JANではありません。";
constexpr std::string_view JanLeftGuard = "レフトガードバーに問題あり。";
constexpr std::string_view JanPrefix = "プリフィックスキャラクタ取得できず";
constexpr std::string_view JanCentreGuard = "センターバーに問題あり。";
constexpr std::string_view JanRightCharacter = "ライトキャラクタ取得できず";
constexpr std::string_view JanRightGuard = "ライトガードバーに問題あり。";

constexpr std::string_view Code39RunCount =
    "CODE39ではなさそうです。バーとスペースとギャップの数があいません。";
constexpr std::string_view Code39TooShort =
    "CODE39ではなさそうです。少なくとも3文字以上になるはずです。";
constexpr std::string_view Code39NotWideEnough = "太線が細線に比べて充分な太さがありません。";
constexpr std::string_view Code39TooWide = "太線が細線に比べて太すぎるようです。";
constexpr std::string_view Code39Balance = "太線が細線のバランスが微妙です。";
constexpr std::string_view Code39Start = "スタートコードが*ではありません。";
constexpr std::string_view Code39Stop = "ストップコードが*ではありません。";
} // namespace Messages

// ---------------------------------------------------------------- JAN

// A JAN symbol is exactly 59 runs: left guard (3), six left-half digits (4 each),
// centre guard (5), six right-half digits (4 each), right guard (3).
constexpr std::int32_t JanRunCount = 59;

struct TRunGroup {
    std::int32_t First; // index of the group's first run
    std::int32_t Count; // number of runs in the group
};

// The 15 groups: 0 left guard, 1-6 left half, 7 centre guard, 8-13 right half,
// 14 right guard.
constexpr std::array<TRunGroup, 15> JanGroups = {{
    {0, 3},
    {3, 4},
    {7, 4},
    {11, 4},
    {15, 4},
    {19, 4},
    {23, 4},
    {27, 5},
    {32, 4},
    {36, 4},
    {40, 4},
    {44, 4},
    {48, 4},
    {52, 4},
    {56, 3},
}};
static_assert(JanGroups.back().First + JanGroups.back().Count == JanRunCount);

constexpr std::int32_t GuardValue = 111;
constexpr std::int32_t CentreGuardValue = 11111;
constexpr std::size_t LeftGuardGroup = 0;
constexpr std::size_t FirstLeftDigitGroup = 1;
constexpr std::size_t CentreGuardGroup = 7;
constexpr std::size_t FirstRightDigitGroup = 8;
constexpr std::size_t RightGuardGroup = 14;
constexpr std::size_t DigitsPerHalf = 6;

using TDigitSet = std::array<std::int32_t, 10>;

// EAN-13 number sets, indexed by digit. Each entry is the group value of the
// digit's four element widths in modules, the first element most significant.
// The left half reads space, bar, space, bar; the right half bar, space, bar,
// space, so the right set (C) carries the odd set's (A) widths.
constexpr TDigitSet JanOddSet = {3211, 2221, 2122, 1411, 1132, 1231, 1114, 1312, 1213, 3112};
constexpr TDigitSet JanEvenSet = {1123, 1222, 2212, 1141, 2311, 1321, 4111, 2131, 3121, 2113};
constexpr const TDigitSet& JanRightSet = JanOddSet;

constexpr std::int32_t OddParity = 0;
constexpr std::int32_t EvenParity = 1;
constexpr std::int32_t NoParity = 2;

// The parities (0 odd, 1 even) of left-half digits 1 to 6, by first digit.
constexpr std::array<std::array<std::int32_t, DigitsPerHalf>, 10> JanPrefixParity = {{
    {0, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 1, 1},
    {0, 0, 1, 1, 0, 1},
    {0, 0, 1, 1, 1, 0},
    {0, 1, 0, 0, 1, 1},
    {0, 1, 1, 0, 0, 1},
    {0, 1, 1, 1, 0, 0},
    {0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 0},
    {0, 1, 1, 0, 1, 0},
}};

constexpr bool SetsAreDisjoint(const TDigitSet& A, const TDigitSet& B)
{
    for (auto X : A)
        for (auto Y : B)
            if (X == Y)
                return false;
    return true;
}
static_assert(SetsAreDisjoint(JanOddSet, JanEvenSet), "a pattern must name its parity");

// The digit whose pattern is Value, or -1.
constexpr int DigitOf(const TDigitSet& Set, std::int32_t Value)
{
    for (int Digit = 0; Digit < 10; ++Digit)
        if (Set[Digit] == Value)
            return Digit;
    return -1;
}

constexpr char DigitChar(int Digit)
{
    return static_cast<char>('0' + Digit);
}

// Divides every width by the first bar's width, truncating, the first bar last.
void NormaliseByFirstBar(TBarcodeData& Widths)
{
    for (auto Index = Widths.size(); Index-- > 0;)
        Widths[Index] = static_cast<std::uint8_t>(Widths[Index] / Widths[0]);
}

// Each group's widths read as the digits of a decimal number, first run most
// significant. No width is limited to one digit: 255 * 11111 still fits.
std::array<std::int32_t, JanGroups.size()> JanGroupValues(const TBarcodeData& Widths)
{
    std::array<std::int32_t, JanGroups.size()> Values{};
    for (std::size_t Group = 0; Group < JanGroups.size(); ++Group) {
        std::int32_t Value = 0;
        for (std::int32_t Run = 0; Run < JanGroups[Group].Count; ++Run)
            Value = Value * 10 + Widths[JanGroups[Group].First + Run];
        Values[Group] = Value;
    }
    return Values;
}

// ---------------------------------------------------------------- CODE39

struct TCode39Character {
    char Character;
    std::uint16_t Value;
};

// The Code 39 characters. Value: the nine elements bar, space, bar, ..., bar
// read as bits with wide = 1 and narrow = 0, the first bar most significant.
constexpr std::array<TCode39Character, 44> Code39Table = {{
    {'0', 0b000110100}, {'1', 0b100100001}, {'2', 0b001100001}, {'3', 0b101100000},
    {'4', 0b000110001}, {'5', 0b100110000}, {'6', 0b001110000}, {'7', 0b000100101},
    {'8', 0b100100100}, {'9', 0b001100100}, {'A', 0b100001001}, {'B', 0b001001001},
    {'C', 0b101001000}, {'D', 0b000011001}, {'E', 0b100011000}, {'F', 0b001011000},
    {'G', 0b000001101}, {'H', 0b100001100}, {'I', 0b001001100}, {'J', 0b000011100},
    {'K', 0b100000011}, {'L', 0b001000011}, {'M', 0b101000010}, {'N', 0b000010011},
    {'O', 0b100010010}, {'P', 0b001010010}, {'Q', 0b000000111}, {'R', 0b100000110},
    {'S', 0b001000110}, {'T', 0b000010110}, {'U', 0b110000001}, {'V', 0b011000001},
    {'W', 0b111000000}, {'X', 0b010010001}, {'Y', 0b110010000}, {'Z', 0b011010000},
    {'-', 0b010000101}, {'.', 0b110000100}, {' ', 0b011000100}, {'$', 0b010101000},
    {'/', 0b010100010}, {'+', 0b010001010}, {'%', 0b000101010}, {'*', 0b010010100},
}};

constexpr std::string_view Code39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr std::int32_t Code39Elements = 9;
constexpr std::int32_t Code39RunsPerCharacter = 10; // nine elements and the gap after them
constexpr std::int32_t Code39MinimumCharacters = 3; // start, one data character, stop
constexpr char Code39StartStop = '*';
constexpr char Code39Unknown = '?';

constexpr bool Code39TableIsSound()
{
    if (Code39Table.size() != Code39Alphabet.size())
        return false;
    for (std::size_t I = 0; I < Code39Table.size(); ++I) {
        if (Code39Table[I].Character != Code39Alphabet[I])
            return false;
        if (Code39Table[I].Value >= (1u << Code39Elements))
            return false;
        int Wide = 0;
        for (auto Bits = Code39Table[I].Value; Bits != 0; Bits &= Bits - 1)
            ++Wide;
        if (Wide != 3)
            return false;
        for (std::size_t J = 0; J < I; ++J)
            if (Code39Table[J].Value == Code39Table[I].Value)
                return false;
    }
    return true;
}
static_assert(Code39TableIsSound(),
              "one pattern of nine elements, three of them wide, per character of the alphabet");

// The character of each 9-bit value, '?' where the table has none.
constexpr std::array<char, 1u << Code39Elements> Code39ByValue = [] {
    std::array<char, 1u << Code39Elements> ByValue{};
    for (auto& Character : ByValue)
        Character = Code39Unknown;
    for (const auto& Entry : Code39Table)
        ByValue[Entry.Value] = Entry.Character;
    return ByValue;
}();

constexpr bool IsCode39Gap(std::int32_t RunIndex)
{
    return (RunIndex + 1) % Code39RunsPerCharacter == 0;
}

} // namespace

bool TrimBarcodeData(const std::uint8_t* Data, std::int32_t HighIndex, TBarcodeData& Trimmed,
                     std::string& Message)
{
    std::int32_t First = 0;
    while (First <= HighIndex && Data[First] == 0)
        ++First;
    if (First > HighIndex) {
        Message = Messages::NotBarcodeData;
        return false;
    }
    std::int32_t Last = HighIndex;
    while (Last >= 0 && Data[Last] == 0)
        --Last;
    Trimmed.assign(Data + First, Data + Last + 1);
    return true;
}

std::int32_t ToRunLengths(const TBarcodeData& Cells, TBarcodeData& Widths)
{
    Checked::Index(0, Cells.size());
    Widths.clear();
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
    // space; thick must lie within 1.6 and 3.75 times thin, both included.
    const std::int32_t Thin = Runs[0];
    const std::int32_t Thick = Runs[1];
    if (Thick * 10 < Thin * 2 * 8) {
        Message = Messages::Code39NotWideEnough;
        return false;
    }
    if (Thick * 8 > Thin * 3 * 10) {
        Message = Messages::Code39TooWide;
        return false;
    }

    // Each element becomes 1 (wide) or 0 (narrow) in place: the windows are half
    // of thin either side of thick and of thin, strict, the wide test first.
    // Gaps are neither tested nor changed.
    for (std::int32_t Index = 0; Index < RunCount; ++Index) {
        if (IsCode39Gap(Index))
            continue;
        const std::int32_t Width = Runs[Index];
        if (2 * std::abs(Width - Thick) < Thin)
            Runs[Index] = 1;
        else if (2 * std::abs(Width - Thin) < Thin)
            Runs[Index] = 0;
        else {
            Message = Messages::Code39Balance;
            return false;
        }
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
    if (Text.back() != Code39StartStop) {
        Message = std::string(Messages::Code39Stop) + Text;
        return false;
    }
    Text.erase(Text.begin());
    Text.pop_back();
    return true;
}
