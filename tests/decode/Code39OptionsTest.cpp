#include "decode/Code39Options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

const std::string AllData = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// ---------------------------------------------------------------- check character

struct TCheckCase {
    const char* Reason;
    std::string Data;
    char Check; // the one data character that completes Data, summed by hand
};

// Values: digits 0-9, A 10 ... Z 35, '-' 36, '.' 37, ' ' 38, '$' 39, '/' 40,
// '+' 41, '%' 42.
const TCheckCase CheckCases[] = {
    {"C 12 + O 24 + D 13 + E 14 + 3 + 9 = 75 = 43 + 32: W", "CODE39", 'W'},
    {"one data character, A 10: A", "A", 'A'},
    {"sum 0: 0", "00", '0'},
    {"Z 35 + 7 = 42, the highest value: %", "Z7", '%'},
    {"Z 35 + 8 = 43 exactly: 0", "Z8", '0'},
    {"Z 35 + 9 = 44 = 43 + 1: 1", "Z9", '1'},
    {"% 42 alone: %", "%", '%'},
    {"all 43 data characters, 0 + 1 + ... + 42 = 903 = 21 * 43: 0", AllData, '0'},
    {"+ 41 + A 10 + + 41 + B 11 = 103 = 86 + 17: H", "+A+B", 'H'},
};

TEST(StripCode39CheckCharacter, RemovesTheMatchingCheckCharacter)
{
    for (const auto& Case : CheckCases) {
        SCOPED_TRACE(Case.Reason);
        std::string Text = Case.Data + Case.Check;
        EXPECT_TRUE(StripCode39CheckCharacter(Text));
        EXPECT_EQ(Text, Case.Data);
    }
}

TEST(StripCode39CheckCharacter, EveryOtherCheckCharacterFailsUnchanged)
{
    for (const auto& Case : CheckCases) {
        for (const char Check : AllData) {
            if (Check == Case.Check)
                continue;
            SCOPED_TRACE(std::string(Case.Reason) + ", check " + Check);
            const std::string In = Case.Data + Check;
            std::string Text = In;
            EXPECT_FALSE(StripCode39CheckCharacter(Text));
            EXPECT_EQ(Text, In);
        }
    }
}

struct TRejectCase {
    const char* Reason;
    std::string Text;
};

const TRejectCase CheckRejects[] = {
    {"empty", ""},
    {"one character, though 0 is the sum of no characters", "0"},
    {"one character, %", "%"},
    {"CODE39, check V: one below W", "CODE39V"},
    {"CODE39, check X: one above W", "CODE39X"},
    {"lower-case data character", "cODE39W"},
    {"lower-case check character", "CODE39w"},
    {"the start/stop * as data, though its index 43 is 0 modulo 43", "*0"},
    {"the start/stop * as check after a sum of 43", "Z8*"},
    {"the unknown-pattern mark ? as data", "A?A"},
};

TEST(StripCode39CheckCharacter, RejectsAndLeavesTextUnchanged)
{
    for (const auto& Case : CheckRejects) {
        SCOPED_TRACE(Case.Reason);
        std::string Text = Case.Text;
        EXPECT_FALSE(StripCode39CheckCharacter(Text));
        EXPECT_EQ(Text, Case.Text);
    }
}

// ---------------------------------------------------------------- full ASCII

struct TFullAsciiCase {
    const char* Reason;
    std::string Text;
    std::string Decoded;
};

const TFullAsciiCase FullAsciiCases[] = {
    {"$A: SOH, first control character", "$A", "\x01"},
    {"$Z: SUB, last of the $ pairs", "$Z", "\x1A"},
    {"%A: ESC", "%A", "\x1B"},
    {"%E: US", "%E", "\x1F"},
    {"%F: first punctuation after the digits", "%F", ";"},
    {"%J: last punctuation after the digits", "%J", "?"},
    {"%K: first punctuation after the upper-case letters", "%K", "["},
    {"%O: last punctuation after the upper-case letters", "%O", "_"},
    {"%P: first punctuation after the lower-case letters", "%P", "{"},
    {"%T: DEL", "%T", "\x7F"},
    {"%U: NUL, a one-byte text", "%U", std::string(1, '\0')},
    {"%V: @", "%V", "@"},
    {"%W: backtick", "%W", "`"},
    {"%X: DEL as well", "%X", "\x7F"},
    {"%Z: DEL as well", "%Z", "\x7F"},
    {"/A: !", "/A", "!"},
    {"/M and /N: the - and . that also stand for themselves", "/M/N", "-."},
    {"/O: /", "/O", "/"},
    {"/P: 0, as a digit may also be written", "/P", "0"},
    {"/Y: 9", "/Y", "9"},
    {"/Z: colon", "/Z", ":"},
    {"+A: a", "+A", "a"},
    {"+Z: z", "+Z", "z"},
    {"lower-case word", "+H+E+L+L+O", "hello"},
    {"no pair: unchanged", "CODE39", "CODE39"},
    {"empty", "", ""},
    {"pairs among characters standing for themselves", "A+B-C. 9", "Ab-C. 9"},
    {"CR LF", "$M$J", "\r\n"},
    {"NUL inside the text", "A%UB", std::string("A\0B", 3)},
};

TEST(DecodeCode39FullAscii, DecodesPairs)
{
    for (const auto& Case : FullAsciiCases) {
        SCOPED_TRACE(Case.Reason);
        std::string Text = Case.Text;
        EXPECT_TRUE(DecodeCode39FullAscii(Text));
        EXPECT_EQ(Text, Case.Decoded);
    }
}

// Shift followed by each letter from First to Last.
std::string Pairs(char Shift, char First, char Last)
{
    std::string Text;
    for (char Letter = First; Letter <= Last; ++Letter)
        Text += {Shift, Letter};
    return Text;
}

TEST(DecodeCode39FullAscii, EachAsciiCharacterInOrder)
{
    // Each ASCII character in the table's usual encoding, 0x00 to 0x7F.
    const std::string Encoded = "%U" + Pairs('$', 'A', 'Z') + Pairs('%', 'A', 'E') + " " +
                                Pairs('/', 'A', 'L') + "-./O0123456789/Z" + Pairs('%', 'F', 'J') +
                                "%VABCDEFGHIJKLMNOPQRSTUVWXYZ" + Pairs('%', 'K', 'O') + "%W" +
                                Pairs('+', 'A', 'Z') + Pairs('%', 'P', 'T');
    std::string Ascii;
    for (int Code = 0; Code < 128; ++Code)
        Ascii += static_cast<char>(Code);
    std::string Text = Encoded;
    EXPECT_TRUE(DecodeCode39FullAscii(Text));
    EXPECT_EQ(Text, Ascii);
}

const TRejectCase FullAsciiRejects[] = {
    {"a shift alone", "$"},
    {"a shift at the end", "AB+"},
    {"a shift at the end after a pair", "+A%"},
    {"digit after $", "$0"},
    {"digit after +", "+1"},
    {"9, the data character before A", "/9"},
    {"-, the data character after Z", "%-"},
    {"@, the byte before A", "$@"},
    {"[, the byte after Z", "$["},
    {"space after /", "/ "},
    {"shift after shift", "%$A"},
    {"NUL after a shift", std::string("+\0", 2)},
    {"an invalid pair after valid ones", "+H+E+L+L$1"},
    {"lower-case letter, a text already decoded", "a"},
    {"the unknown-pattern mark ?", "A?B"},
    {"the start/stop *", "*A"},
};

TEST(DecodeCode39FullAscii, RejectsAndLeavesTextUnchanged)
{
    for (const auto& Case : FullAsciiRejects) {
        SCOPED_TRACE(Case.Reason);
        std::string Text = Case.Text;
        EXPECT_FALSE(DecodeCode39FullAscii(Text));
        EXPECT_EQ(Text, Case.Text);
    }
}

TEST(Code39Options, CheckCharacterIsStrippedBeforePairsAreDecoded)
{
    // The check character H sums the printed "+A+B" (see CheckCases).
    std::string Text = "+A+BH";
    EXPECT_TRUE(StripCode39CheckCharacter(Text));
    EXPECT_TRUE(DecodeCode39FullAscii(Text));
    EXPECT_EQ(Text, "ab");
}

} // namespace
