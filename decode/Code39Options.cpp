#include "decode/Code39Options.h"

#include "decode/Messages.h"
#include "decode/Symbology.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace {

// The characters a Code 39 text holds: the alphabet without its start/stop "*".
// A character's index here is its value in the check sum.
static_assert(Symbology::Code39Alphabet.back() == Symbology::Code39StartStop);
constexpr std::string_view DataAlphabet =
    Symbology::Code39Alphabet.substr(0, Symbology::Code39Alphabet.size() - 1);
constexpr std::size_t CheckModulus = 43;
static_assert(DataAlphabet.size() == CheckModulus, "one check value per data character");

constexpr std::size_t LetterCount = 26;
constexpr std::size_t FirstLetterIndex = 10;
static_assert(DataAlphabet.substr(FirstLetterIndex, LetterCount) == "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
static_assert('Z' - 'A' + 1 == LetterCount, "a letter's index after a shift is Letter - 'A'");

// What a shift character followed by each letter A to Z stands for, by letter.
// From the full ASCII Code 39 table of scanner manuals (Intermec, Honeywell).
// Where manuals differ, the reading of ZXing-cpp's Code 39 reader is kept:
// %X, %Y and %Z are DEL like %T, and /P to /Y are the digits 0 to 9 (the
// digits stand for themselves, so no encoder makes these pairs).
struct TShiftTable {
    char Shift;
    std::array<char, LetterCount> ByLetter;
};

constexpr std::array<TShiftTable, 4> ShiftTables = {{
    // $A to $Z: the control characters SOH to SUB.
    {'$', {'\x01', '\x02', '\x03', '\x04', '\x05', '\x06', '\x07', '\x08', '\x09',
           '\x0A', '\x0B', '\x0C', '\x0D', '\x0E', '\x0F', '\x10', '\x11', '\x12',
           '\x13', '\x14', '\x15', '\x16', '\x17', '\x18', '\x19', '\x1A'}},
    // %A to %Z: the other control characters and punctuation, by groups of letters.
    {'%', {'\x1B', '\x1C', '\x1D', '\x1E', '\x1F', // %A to %E: ESC to US
           ';',    '<',    '=',    '>',    '?',    // %F to %J: punctuation after the digits
           '[',    '\\',   ']',    '^',    '_',    // %K to %O: after the upper-case letters
           '{',    '|',    '}',    '~',    '\x7F', // %P to %T: after the lower-case letters
           '\0',   '@',    '`',                    // %U to %W: NUL, before A, before a
           '\x7F', '\x7F', '\x7F'}},               // %X to %Z: DEL
    // /A to /O: '!' to '/'; /P to /Y: '0' to '9'; /Z: ':'.
    {'/', {'!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-',
           '.', '/', '0', '1', '2', '3', '4',  '5', '6', '7', '8', '9', ':'}},
    // +A to +Z: the lower-case letters.
    {'+', {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
           'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z'}},
}};

constexpr const TShiftTable* FindShift(char Character)
{
    for (const auto& Table : ShiftTables)
        if (Table.Shift == Character)
            return &Table;
    return nullptr;
}

constexpr std::size_t AsciiCount = 128;

// The shift characters are data characters, and every ASCII character is
// either a data character that is no shift or some shift pair's meaning.
constexpr bool ShiftTablesCoverAscii()
{
    for (const auto& Table : ShiftTables)
        if (DataAlphabet.find(Table.Shift) == std::string_view::npos)
            return false;
    std::array<bool, AsciiCount> Encoded{};
    for (const char Character : DataAlphabet)
        if (FindShift(Character) == nullptr)
            Encoded[static_cast<unsigned char>(Character)] = true;
    for (const auto& Table : ShiftTables)
        for (const char Character : Table.ByLetter) {
            if (static_cast<unsigned char>(Character) >= AsciiCount)
                return false;
            Encoded[static_cast<unsigned char>(Character)] = true;
        }
    for (const bool IsEncoded : Encoded)
        if (!IsEncoded)
            return false;
    return true;
}
static_assert(ShiftTablesCoverAscii(), "full ASCII Code 39 encodes each of the 128 characters");

} // namespace

bool StripCode39CheckCharacter(std::string& Text)
{
    if (Text.size() < 2)
        return false;
    std::size_t Sum = 0;
    for (std::size_t Index = 0; Index + 1 < Text.size(); ++Index) {
        const auto Value = DataAlphabet.find(Text[Index]);
        if (Value == std::string_view::npos)
            return false;
        Sum += Value;
    }
    // A character outside the data characters finds npos, which no sum modulo 43 equals.
    if (DataAlphabet.find(Text.back()) != Sum % CheckModulus)
        return false;
    Text.pop_back();
    return true;
}

bool DecodeCode39FullAscii(std::string& Text)
{
    std::string Decoded;
    Decoded.reserve(Text.size());
    for (std::size_t Index = 0; Index < Text.size(); ++Index) {
        const char Character = Text[Index];
        if (DataAlphabet.find(Character) == std::string_view::npos)
            return false;
        const auto* Shift = FindShift(Character);
        if (Shift == nullptr) {
            Decoded += Character;
            continue;
        }
        if (++Index == Text.size())
            return false;
        const char Letter = Text[Index];
        if (Letter < 'A' || Letter > 'Z')
            return false;
        Decoded += Shift->ByLetter[static_cast<std::size_t>(Letter - 'A')];
    }
    Text = std::move(Decoded);
    return true;
}

bool ApplyCode39Options(std::string& Text, TCode39Options Options, std::string_view& Message)
{
    std::string Applied = Text;
    if (Options.Check && !StripCode39CheckCharacter(Applied)) {
        Message = Messages::Code39CheckCharacter;
        return false;
    }
    if (Options.FullAscii && !DecodeCode39FullAscii(Applied)) {
        Message = Messages::Code39FullAscii;
        return false;
    }
    Text = std::move(Applied);
    return true;
}
