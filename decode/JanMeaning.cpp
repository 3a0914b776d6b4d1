#include "decode/JanMeaning.h"

#include <array>
#include <cstddef>

namespace {

using namespace JanMeaningTexts;

constexpr std::string_view JapaneseBookPrefix = "192";
constexpr std::string_view MusicPrefix = "9790";
constexpr int IsbnTenPrefix = 978;                // 979 came after ISBN-10 and has none
constexpr int FirstThirteenDigitOnlyPrefix = 977; // serials and up need 13 digits

struct TPublisherRange {
    int LastLead;       // the last value of the publisher's first two digits in the range
    std::size_t Length; // the publisher's digits in the range
};

// Group 4 (Japan): publishers 00-19, 200-699, 7000-8499, 85000-89999, 900000-949999
// and 9500000-9999999. Each range begins and ends on a whole two-digit lead, so
// the first two digits after the group decide the length.
constexpr std::array<TPublisherRange, 6> JapanesePublishers = {{
    {19, 2},
    {69, 3},
    {84, 4},
    {89, 5},
    {94, 6},
    {99, 7},
}};

bool AllDigits(std::string_view Text)
{
    for (char Character : Text)
        if (Character < '0' || Character > '9')
            return false;
    return true;
}

int ValueOf(std::string_view Digits)
{
    int Value = 0;
    for (char Digit : Digits)
        Value = Value * 10 + (Digit - '0');
    return Value;
}

const TGs1PrefixRange* FindRange(int Prefix)
{
    for (const auto& Range : Gs1PrefixRanges)
        if (Prefix >= Range.First && Prefix <= Range.Last)
            return &Range;
    return nullptr;
}

// How many leading digits of the three-digit Prefix already decide its row: 1 when
// the row holds all hundred prefixes that share its first digit, 2 when it holds
// the ten that share its first two, else 3.
std::size_t DecidingLength(const TGs1PrefixRange& Range, int Prefix)
{
    if (Prefix / 100 * 100 >= Range.First && Prefix / 100 * 100 + 99 <= Range.Last)
        return 1;
    if (Prefix / 10 * 10 >= Range.First && Prefix / 10 * 10 + 9 <= Range.Last)
        return 2;
    return 3;
}

// The ISBN-10 check digit of Nine: the sum of each digit times its weight, 10 for
// the first down to 2 for the ninth, completed to a multiple of 11; 10 is 'X'.
char Isbn10CheckDigit(std::string_view Nine)
{
    int Sum = 0;
    for (std::size_t Index = 0; Index < Nine.size(); ++Index)
        Sum += (Nine[Index] - '0') * (10 - static_cast<int>(Index));
    const int Check = (11 - Sum % 11) % 11;
    return Check == 10 ? 'X' : static_cast<char>('0' + Check);
}

std::string Isbn10Of(std::string_view Nine)
{
    const char Check = Isbn10CheckDigit(Nine);
    if (Nine[0] != '4')
        return std::string(Nine) + Check;
    const int Lead = ValueOf(Nine.substr(1, 2));
    std::size_t Length = JapanesePublishers.back().Length;
    for (const auto& Range : JapanesePublishers)
        if (Lead <= Range.LastLead) {
            Length = Range.Length;
            break;
        }
    return "4-" + std::string(Nine.substr(1, Length)) + '-' + std::string(Nine.substr(1 + Length)) +
           '-' + Check;
}

// "¥" and the yen of Digits without leading zeros, a comma every three digits.
std::string YenOf(std::string_view Digits)
{
    std::string Number = std::to_string(ValueOf(Digits));
    for (auto At = Number.size(); At > 3; At -= 3)
        Number.insert(At - 3, ",");
    return std::string(YenSign) + Number;
}

TJanMeaning Unknown()
{
    TJanMeaning Meaning;
    Meaning.Use = UnknownPrefix;
    return Meaning;
}

TJanMeaning DescribeEan8(std::string_view Digits)
{
    // 0 is in store whatever the table says of 000 to 099; the table's 200-299 row
    // already makes 2 in store, with the prefix "2".
    if (Digits[0] == '0')
        return {std::string(Digits.substr(0, 1)), std::string(InStore), "", "", ""};
    const int Prefix = ValueOf(Digits.substr(0, 3));
    const auto* Range = FindRange(Prefix);
    if (Range == nullptr || Prefix >= FirstThirteenDigitOnlyPrefix)
        return Unknown();
    return {std::string(Digits.substr(0, DecidingLength(*Range, Prefix))), std::string(Range->Use),
            "", "", ""};
}

TJanMeaning DescribeEan13(std::string_view Digits, bool LeadingZeroAdded)
{
    if (Digits.starts_with(JapaneseBookPrefix)) // never with the 0 added to a UPC-A
        return {std::string(JapaneseBookPrefix), std::string(JapaneseBookCode), "",
                "C" + std::string(Digits.substr(3, 4)), YenOf(Digits.substr(7, 5))};
    const int Prefix = ValueOf(Digits.substr(0, 3));
    const auto* Range = FindRange(Prefix);
    if (Range == nullptr)
        return Unknown();
    if (Digits.starts_with(MusicPrefix))
        return {std::string(MusicPrefix), std::string(Music), "", "", ""};
    TJanMeaning Meaning{std::string(Digits.substr(0, DecidingLength(*Range, Prefix))),
                        std::string(Range->Use), "", "", ""};
    if (LeadingZeroAdded)
        Meaning.Prefix.erase(0, 1);
    if (Prefix == IsbnTenPrefix)
        Meaning.Isbn10 = Isbn10Of(Digits.substr(3, 9));
    return Meaning;
}

} // namespace

TJanMeaning DescribeJan(std::string_view Digits)
{
    if (!AllDigits(Digits))
        return Unknown();
    switch (Digits.size()) {
    case 8:
        return DescribeEan8(Digits);
    case 12:
        return DescribeEan13("0" + std::string(Digits), true);
    case 13:
        return DescribeEan13(Digits, false);
    default:
        return Unknown();
    }
}

std::string UpcAOfUpcE(std::string_view UpcE)
{
    if (UpcE.size() != 8 || !AllDigits(UpcE))
        return {};
    const std::string_view D = UpcE.substr(1, 6);
    std::string Body;
    switch (D[5]) {
    case '0':
    case '1':
    case '2': // the maker's number begins d1 d2 d6, the item's ends d3 d4 d5
        Body = std::string(D.substr(0, 2)) + D[5] + "0000" + std::string(D.substr(2, 3));
        break;
    case '3':
        Body = std::string(D.substr(0, 3)) + "00000" + std::string(D.substr(3, 2));
        break;
    case '4':
        Body = std::string(D.substr(0, 4)) + "00000" + D[4];
        break;
    default: // 5 to 9: the maker's number is d1 to d5, the item's ends d6
        Body = std::string(D.substr(0, 5)) + "0000" + D[5];
        break;
    }
    return UpcE[0] + Body + UpcE[7];
}

TJanMeaning DescribeSymbol(TSymbolKind Kind, std::string_view Text)
{
    if (Kind == TSymbolKind::Code39)
        return {};
    // The add-on after the space: 2 or 5 digits.
    if (const auto Space = Text.find(' '); Space != std::string_view::npos) {
        const std::string_view AddOn = Text.substr(Space + 1);
        if ((AddOn.size() != 2 && AddOn.size() != 5) || !AllDigits(AddOn))
            return Unknown();
        Text = Text.substr(0, Space);
    }
    const std::size_t Length = Kind == TSymbolKind::Ean13 ? 13 : 8;
    if (Text.size() != Length || !AllDigits(Text))
        return Unknown();
    return DescribeJan(Kind == TSymbolKind::UpcE ? UpcAOfUpcE(Text) : std::string(Text));
}
