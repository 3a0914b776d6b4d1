#pragma once

// The symbology tables and the small steps that the decoders and their
// explanations share. Internal to the decoding library.

#include "decode/ReadBarcode.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Symbology {

// ---------------------------------------------------------------- JAN

// A JAN symbol is exactly 59 runs: left guard (3), six left-half digits (4 each),
// centre guard (5), six right-half digits (4 each), right guard (3).
inline constexpr std::int32_t JanRunCount = 59;

struct TRunGroup {
    std::int32_t First; // index of the group's first run
    std::int32_t Count; // number of runs in the group
};

// The 15 groups: 0 left guard, 1-6 left half, 7 centre guard, 8-13 right half,
// 14 right guard.
inline constexpr std::array<TRunGroup, 15> JanGroups = {{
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

inline constexpr std::int32_t GuardValue = 111;
inline constexpr std::int32_t CentreGuardValue = 11111;
inline constexpr std::size_t LeftGuardGroup = 0;
inline constexpr std::size_t FirstLeftDigitGroup = 1;
inline constexpr std::size_t CentreGuardGroup = 7;
inline constexpr std::size_t FirstRightDigitGroup = 8;
inline constexpr std::size_t RightGuardGroup = 14;
inline constexpr std::size_t DigitsPerHalf = 6;

using TDigitSet = std::array<std::int32_t, 10>;

// EAN-13 number sets, indexed by digit. Each entry is the group value of the
// digit's four element widths in modules, the first element most significant.
// The left half reads space, bar, space, bar; the right half bar, space, bar,
// space, so the right set (C) carries the odd set's (A) widths.
inline constexpr TDigitSet JanOddSet = {3211, 2221, 2122, 1411, 1132, 1231, 1114, 1312, 1213, 3112};
inline constexpr TDigitSet JanEvenSet = {1123, 1222, 2212, 1141, 2311,
                                         1321, 4111, 2131, 3121, 2113};
inline constexpr const TDigitSet& JanRightSet = JanOddSet;

inline constexpr std::int32_t OddParity = 0;
inline constexpr std::int32_t EvenParity = 1;
inline constexpr std::int32_t NoParity = 2;

// The parities (0 odd, 1 even) of left-half digits 1 to 6, by first digit.
inline constexpr std::array<std::array<std::int32_t, DigitsPerHalf>, 10> JanPrefixParity = {{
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
inline void NormaliseByFirstBar(TBarcodeData& Widths)
{
    for (auto Index = Widths.size(); Index-- > 0;)
        Widths[Index] = static_cast<std::uint8_t>(Widths[Index] / Widths[0]);
}

// Each group's widths read as the digits of a decimal number, first run most
// significant. No width is limited to one digit: 255 * 11111 still fits.
inline std::array<std::int32_t, JanGroups.size()> JanGroupValues(const TBarcodeData& Widths)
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
inline constexpr std::array<TCode39Character, 44> Code39Table = {{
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

inline constexpr std::string_view Code39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
inline constexpr std::int32_t Code39Elements = 9;
inline constexpr std::int32_t Code39RunsPerCharacter = 10; // nine elements and the gap after them
inline constexpr std::int32_t Code39MinimumCharacters = 3; // start, one data character, stop
inline constexpr char Code39StartStop = '*';
inline constexpr char Code39Unknown = '?';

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
inline constexpr std::array<char, 1u << Code39Elements> Code39ByValue = [] {
    std::array<char, 1u << Code39Elements> ByValue{};
    for (auto& Character : ByValue)
        Character = Code39Unknown;
    for (const auto& Entry : Code39Table)
        ByValue[Entry.Value] = Entry.Character;
    return ByValue;
}();

enum class TElementClass { Narrow, Wide, Neither };

// Wide when within half of thin of thick, else narrow when within half of thin
// of thin, strictly; the wide test first, so a width in both windows is wide.
constexpr TElementClass ClassifyCode39Element(std::int32_t Width, std::int32_t Thin,
                                              std::int32_t Thick)
{
    const auto Distance = [](std::int32_t A, std::int32_t B) { return A > B ? A - B : B - A; };
    if (2 * Distance(Width, Thick) < Thin)
        return TElementClass::Wide;
    if (2 * Distance(Width, Thin) < Thin)
        return TElementClass::Narrow;
    return TElementClass::Neither;
}

// Thick within 1.6 and 3.75 times thin, both included, in integers.
constexpr bool Code39ThickIsWideEnough(std::int32_t Thin, std::int32_t Thick)
{
    return Thick * 10 >= Thin * 2 * 8;
}
constexpr bool Code39ThickIsNotTooWide(std::int32_t Thin, std::int32_t Thick)
{
    return Thick * 8 <= Thin * 3 * 10;
}

constexpr bool IsCode39Gap(std::int32_t RunIndex)
{
    return (RunIndex + 1) % Code39RunsPerCharacter == 0;
}

} // namespace Symbology
