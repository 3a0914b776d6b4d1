/*
 * Turns digits and text into the bars of synthetic barcodes. The retail encoders build strings of
 * '1' and '0' modules from the digit tables, and RunsOfModules collapses such a string into run
 * widths, while Code39Runs takes widths straight from its own table. From widths, bar first,
 * CellsOfRuns makes ideal cells and GrayOf makes gray pixels with fractional edges and blur. The
 * functions share no changing state. Check digits are encoded as given, not verified, so a caller
 * that wants a valid symbol has to supply the right one.
 */
#include "tests/support/SymbolEncoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace TestSupport {
namespace {

// EAN-13 digit patterns, seven modules each, '1' dark: set A (L), set B (G), set C (R).
constexpr std::array<std::string_view, 10> SetA = {"0001101", "0011001", "0010011", "0111101",
                                                   "0100011", "0110001", "0101111", "0111011",
                                                   "0110111", "0001011"};
constexpr std::array<std::string_view, 10> SetB = {"0100111", "0110011", "0011011", "0100001",
                                                   "0011101", "0111001", "0000101", "0010001",
                                                   "0001001", "0010111"};
// Each pattern is the one in SetA with dark and light swapped, and the one in SetB read backwards:
// for 0, both 0001101 swapped and 0100111 reversed give 1110010. Sets A and B begin light and end
// dark, and set C the other way round, so digits and guards meet at a change of colour.
constexpr std::array<std::string_view, 10> SetC = {"1110010", "1100110", "1101100", "1000010",
                                                   "1011100", "1001110", "1010000", "1000100",
                                                   "1001000", "1110100"};
// Which set each left-half digit uses, by the first digit.
constexpr std::array<std::string_view, 10> FirstDigitSets = {"AAAAAA", "AABABB", "AABBAB", "AABBBA",
                                                             "ABAABB", "ABBAAB", "ABBBAA", "ABABAB",
                                                             "ABABBA", "ABBABA"};
// Which set each UPC-E digit uses in number system 0, by the check digit;
// number system 1 swaps A and B.
constexpr std::array<std::string_view, 10> UpcESets = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB",
                                                       "BABBAA", "BAABBA", "BAAABB", "BABABA",
                                                       "BABAAB", "BAABAB"};
// Which set each digit of a 5-digit add-on uses, by its check value (3 times
// the digits in odd places plus 9 times those in even places, modulo 10), and
// each of a 2-digit add-on's, by its value modulo 4.
constexpr std::array<std::string_view, 10> AddOn5Sets = {
    "BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA", "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};
constexpr std::array<std::string_view, 4> AddOn2Sets = {"AA", "AB", "BA", "BB"};

// Code 39 patterns: nine elements bar, space, ..., bar; 'w' wide, 'n' narrow.
struct TCode39Pattern {
    char Character;
    std::string_view Elements;
};
// With nine elements a character begins and ends with a bar. Three of the nine are wide, so a
// character spans 6 Thin plus 3 Thick pixels.
constexpr std::array<TCode39Pattern, 44> Code39Patterns = {{
    {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"},
    {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"},
    {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"}, {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"},
    {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"}, {'F', "nnwnwwnnn"},
    {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
    {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"},
    {'O', "wnnnwnnwn"}, {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"},
    {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"}, {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"},
    {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"}, {'Z', "nwwnwnnnn"},
    {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'$', "nwnwnwnnn"},
    {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"}, {'%', "nnnwnwnwn"}, {'*', "nwnnwnwnn"},
}};

// Gives a table index from 0 to 9; throwing on anything else keeps the callers from indexing a
// table out of range.
int DigitValue(char Digit)
{
    if (Digit < '0' || Digit > '9')
        throw std::invalid_argument("not a digit");
    return Digit - '0';
}

} // namespace

std::string JanModules(std::string_view Digits)
{
    if (Digits.size() != 13)
        throw std::invalid_argument("an EAN-13 symbol has 13 digits");
    // The first digit has no bars of its own: it shows in the choice of sets for the next six. A 4
    // picks ABAABB, so the third, sixth and seventh digits come from set B.
    const auto Sets = FirstDigitSets[DigitValue(Digits[0])];
    std::string Modules = "101";
    for (int I = 0; I < 6; ++I) {
        const int Digit = DigitValue(Digits[1 + I]);
        Modules += Sets[I] == 'A' ? SetA[Digit] : SetB[Digit];
    }
    Modules += "01010";
    for (int I = 0; I < 6; ++I)
        Modules += SetC[DigitValue(Digits[7 + I])];
    Modules += "101";
    return Modules;
}

std::string Ean8Modules(std::string_view Digits)
{
    if (Digits.size() != 8)
        throw std::invalid_argument("an EAN-8 symbol has 8 digits");
    std::string Modules = "101";
    for (int I = 0; I < 4; ++I)
        Modules += SetA[DigitValue(Digits[I])];
    Modules += "01010";
    for (int I = 4; I < 8; ++I)
        Modules += SetC[DigitValue(Digits[I])];
    return Modules + "101";
}

// Draws bars for the middle six digits; the first and the last show in the choice of sets.
std::string UpcEModules(std::string_view Digits)
{
    if (Digits.size() != 8 || (Digits[0] != '0' && Digits[0] != '1'))
        throw std::invalid_argument("a UPC-E symbol has 8 digits, the first 0 or 1");
    const auto Sets = UpcESets[DigitValue(Digits[7])];
    std::string Modules = "101";
    for (int I = 0; I < 6; ++I) {
        // The comparison does the swap: a letter A means set A under number system 0 and set B
        // under 1. Check digit 4 gives BABBAA for system 0 and ABAABB for system 1.
        const bool A = (Sets[I] == 'A') == (Digits[0] == '0');
        Modules += A ? SetA[DigitValue(Digits[1 + I])] : SetB[DigitValue(Digits[1 + I])];
    }
    return Modules + "010101";
}

std::string AddOnModules(std::string_view Digits)
{
    std::string_view Sets;
    if (Digits.size() == 2) {
        // 53 leaves 1 modulo 4 and picks AB; 12 leaves 0 and picks AA.
        Sets = AddOn2Sets[(DigitValue(Digits[0]) * 10 + DigitValue(Digits[1])) % 4];
    } else if (Digits.size() == 5) {
        // For 52495 the sum is 15 + 18 + 12 + 81 + 15 = 141, so the check value is 1 and the sets
        // are BABAA.
        int Check = 0;
        for (int I = 0; I < 5; ++I)
            Check += DigitValue(Digits[I]) * (I % 2 == 0 ? 3 : 9);
        Sets = AddOn5Sets[Check % 10];
    } else {
        throw std::invalid_argument("an add-on has 2 or 5 digits");
    }
    std::string Modules = "1011";
    for (std::size_t I = 0; I < Digits.size(); ++I) {
        if (I > 0)
            Modules += "01";
        const int Digit = DigitValue(Digits[I]);
        Modules += Sets[I] == 'A' ? SetA[Digit] : SetB[Digit];
    }
    return Modules;
}

// Keeps widths but not colours: 1011 at Scale 2 gives 2, 2, 4. The string must begin with '1' for
// the first run to be a bar; an empty one gives no runs.
TRuns RunsOfModules(std::string_view Modules, int Scale)
{
    TRuns Runs;
    for (std::size_t I = 0; I < Modules.size(); ++I) {
        // The test for I == 0 comes first: it opens the first run, so that back() has one to add
        // to, and keeps I - 1 from wrapping below zero.
        if (I == 0 || Modules[I] != Modules[I - 1])
            Runs.push_back(0);
        Runs.back() += Scale;
    }
    return Runs;
}

TRuns JanRuns(std::string_view Digits, int Scale)
{
    return RunsOfModules(JanModules(Digits), Scale);
}

TRuns Code39Runs(std::string_view Text, int Thin, int Thick, int Gap)
{
    TRuns Runs;
    for (char Character : Text) {
        const auto Found = std::find_if(Code39Patterns.begin(), Code39Patterns.end(),
                                        [&](const auto& P) { return P.Character == Character; });
        if (Found == Code39Patterns.end())
            throw std::invalid_argument("not a Code 39 character");
        // The gap is a light run, which keeps the bars at even indexes after a character of nine
        // elements. A text of n characters gives 10n - 1 runs.
        if (!Runs.empty())
            Runs.push_back(Gap);
        for (char Element : Found->Elements)
            Runs.push_back(Element == 'w' ? Thick : Thin);
    }
    return Runs;
}

// Margin and the widths must not be negative, as the casts would turn them into huge counts.
TBarcodeData CellsOfRuns(const TRuns& Runs, int Margin)
{
    TBarcodeData Cells(static_cast<std::size_t>(Margin), 0);
    for (std::size_t I = 0; I < Runs.size(); ++I)
        Cells.insert(Cells.end(), static_cast<std::size_t>(Runs[I]), I % 2 == 0 ? 1 : 0);
    Cells.insert(Cells.end(), static_cast<std::size_t>(Margin), 0);
    return Cells;
}

TRuns Reversed(TRuns Runs)
{
    std::reverse(Runs.begin(), Runs.end());
    return Runs;
}

// Needs at least twelve digits and ignores any after them. For 490123456789 the sum is 24 + 3 * 34
// = 126, and 4 brings it to a multiple of ten.
char JanCheckDigit(std::string_view Digits)
{
    int Sum = 0;
    for (std::size_t I = 0; I < 12; ++I)
        Sum += DigitValue(Digits[I]) * (I % 2 == 0 ? 1 : 3);
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten.
    return static_cast<char>('0' + (10 - Sum % 10) % 10);
}

std::vector<std::uint8_t> GrayOf(const TRuns& Runs, const TPrint& Print,
                                 const std::vector<std::pair<double, double>>& Extra)
{
    std::vector<std::pair<double, double>> Dark = Extra; // in pixels
    double At = Print.Before * Print.Module;
    for (std::size_t I = 0; I < Runs.size(); ++I) {
        const double Width = Runs[I] * Print.Module;
        if (I % 2 == 0)
            Dark.emplace_back(At, At + Width);
        At += Width;
    }
    const auto Length = static_cast<std::size_t>(std::ceil(At + Print.After * Print.Module));
    std::vector<double> Cover(Length, 0.0);
    // Adds the share of each pixel that a stretch covers: one from 2.5 to 4.25 adds 0.5 to pixel
    // 2, 1 to pixel 3 and 0.25 to pixel 4. What reaches past either end of the row is cut off.
    for (const auto& [From, To] : Dark)
        for (std::size_t X = static_cast<std::size_t>(std::max(From, 0.0)); X < Length && X < To;
             ++X)
            Cover[X] += std::max(0.0, std::min(To, X + 1.0) - std::max(From, double(X)));
    std::vector<double> Seen = Cover;
    // The kernel reaches three sigmas to each side, so a Blur of 1 takes in 7 pixels. It reads
    // Cover and writes Seen, so that blurred values do not feed into the next pixel.
    if (Print.Blur > 0) {
        const int Radius = static_cast<int>(std::ceil(3 * Print.Blur));
        for (std::size_t X = 0; X < Length; ++X) {
            double Sum = 0, Weights = 0;
            for (int D = -Radius; D <= Radius; ++D) {
                // Neighbours beyond the row count as light but keep their weight, as if the paper
                // went on.
                const auto Y = static_cast<std::ptrdiff_t>(X) + D;
                const double Weight = std::exp(-D * D / (2 * Print.Blur * Print.Blur));
                Sum +=
                    Weight * (Y >= 0 && Y < static_cast<std::ptrdiff_t>(Length) ? Cover[Y] : 0.0);
                Weights += Weight;
            }
            Seen[X] = Sum / Weights;
        }
    }
    std::vector<std::uint8_t> Gray(Length);
    // Overlapping stretches can add up to more than 1; the cap keeps the level from passing Ink.
    // Half coverage between 255 and 0 gives 127.5, rounded to 128.
    for (std::size_t X = 0; X < Length; ++X)
        Gray[X] = static_cast<std::uint8_t>(
            std::lround(Print.Paper - std::min(Seen[X], 1.0) * (Print.Paper - Print.Ink)));
    return Gray;
}

} // namespace TestSupport
