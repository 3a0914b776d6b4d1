#include "decode/JanMeaning.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string Unknown = "不明なプレフィックスです。";
const std::string UsCanada = "UPC-A / 米国・カナダ";
const std::string InStore = "店舗内コード";
const std::string Coupon = "クーポン";
const std::string Japan = "日本";
const std::string Books = "書籍 (ISBN)";
const std::string Music = "楽譜 (ISMN)";
const std::string Serials = "逐次刊行物 (ISSN)";
const std::string Refund = "返金レシート";
const std::string BookCode = "日本の書籍の分類と価格";
const std::string GlobalOffice = "GS1 本部";

struct TMeaningCase {
    const char* Reason;
    std::string Digits;
    TJanMeaning Expected;
};

void ExpectMeaning(const TMeaningCase& Case)
{
    SCOPED_TRACE(std::string(Case.Reason) + ": " + Case.Digits);
    const auto Meaning = DescribeJan(Case.Digits);
    EXPECT_EQ(Meaning.Prefix, Case.Expected.Prefix);
    EXPECT_EQ(Meaning.Use, Case.Expected.Use);
    EXPECT_EQ(Meaning.Isbn10, Case.Expected.Isbn10);
    EXPECT_EQ(Meaning.Classification, Case.Expected.Classification);
    EXPECT_EQ(Meaning.Price, Case.Expected.Price);
}

// Twelve digits and their EAN-13 check digit.
std::string WithCheckDigit(std::string Twelve)
{
    int Sum = 0;
    for (std::size_t I = 0; I < Twelve.size(); ++I)
        Sum += (Twelve[I] - '0') * (I % 2 == 0 ? 1 : 3);
    return Twelve + static_cast<char>('0' + (10 - Sum % 10) % 10);
}

std::string ThreeDigits(int Prefix)
{
    const std::string Digits = std::to_string(Prefix);
    return std::string(3 - Digits.size(), '0') + Digits;
}

TEST(DescribeJan, NamesTheUseOfEachPrefixOnBothSidesOfItsBounds)
{
    // Each text is its prefix, 123456789 and the check digit.
    const TMeaningCase Cases[] = {
        {"first UPC-A range, 0-prefixed", "0001234567895", {"00", UsCanada, "", "", ""}},
        {"last of the first UPC-A range", "0191234567893", {"01", UsCanada, "", "", ""}},
        {"first in-store range begins", "0201234567899", {"02", InStore, "", "", ""}},
        {"first in-store range ends", "0291234567890", {"02", InStore, "", "", ""}},
        {"UPC-A again after in-store", "0301234567896", {"03", UsCanada, "", "", ""}},
        {"UPC-A up to 039", "0391234567897", {"03", UsCanada, "", "", ""}},
        {"second in-store range begins", "0401234567893", {"04", InStore, "", "", ""}},
        {"second in-store range ends", "0491234567894", {"04", InStore, "", "", ""}},
        {"coupons begin", "0501234567890", {"05", Coupon, "", "", ""}},
        {"coupons end", "0591234567891", {"05", Coupon, "", "", ""}},
        {"last UPC-A range begins", "0601234567897", {"06", UsCanada, "", "", ""}},
        {"UPC-A through 099", "0991234567899", {"09", UsCanada, "", "", ""}},
        {"GS1 US beyond UPC-A", "1001234567894", {"10", UsCanada, "", "", ""}},
        {"GS1 US ends at 139", "1391234567896", {"13", UsCanada, "", "", ""}},
        {"held back from 140", "1401234567892", {"", Unknown, "", "", ""}},
        {"held back, just below the book code", "1911234567896", {"", Unknown, "", "", ""}},
        {"held back, just above the book code", "1931234567894", {"", Unknown, "", "", ""}},
        {"held back up to 199", "1991234567898", {"", Unknown, "", "", ""}},
        {"in-store: the whole 2 hundred", "2001234567893", {"2", InStore, "", "", ""}},
        {"in-store up to 299", "2991234567897", {"2", InStore, "", "", ""}},
        {"France begins", "3001234567892", {"30", "フランス", "", "", ""}},
        {"France ends", "3791234567892", {"37", "フランス", "", "", ""}},
        {"a single prefix needs all three digits",
         "3801234567898",
         {"380", "ブルガリア", "", "", ""}},
        {"unassigned between single prefixes", "3811234567897", {"", Unknown, "", "", ""}},
        {"unassigned 391", "3911234567894", {"", Unknown, "", "", ""}},
        {"Germany begins", "4001234567891", {"40", "ドイツ", "", "", ""}},
        {"Germany's last is a single prefix", "4401234567899", {"440", "ドイツ", "", "", ""}},
        {"just after Germany", "4411234567898", {"", Unknown, "", "", ""}},
        {"just before Japan", "4491234567890", {"", Unknown, "", "", ""}},
        {"Japan's newer range begins", "4501234567896", {"45", Japan, "", "", ""}},
        {"Japan's newer range ends", "4591234567897", {"45", Japan, "", "", ""}},
        {"just after Japan: Russia", "4601234567893", {"46", "ロシア", "", "", ""}},
        {"Taiwan", "4711234567899", {"471", "台湾", "", "", ""}},
        {"Philippines", "4801234567897", {"480", "フィリピン", "", "", ""}},
        {"Tajikistan, before Hong Kong", "4881234567899", {"488", "タジキスタン", "", "", ""}},
        {"Hong Kong, just before Japan", "4891234567898", {"489", "香港", "", "", ""}},
        {"Japan's older range begins", "4901234567894", {"49", Japan, "", "", ""}},
        {"Japan's older range ends", "4991234567895", {"49", Japan, "", "", ""}},
        {"just after Japan: United Kingdom", "5001234567890", {"50", "英国", "", "", ""}},
        {"United Kingdom ends", "5091234567891", {"50", "英国", "", "", ""}},
        {"just after the United Kingdom", "5101234567897", {"", Unknown, "", "", ""}},
        {"China begins", "6901234567892", {"69", "中国", "", "", ""}},
        {"China ends", "6991234567893", {"69", "中国", "", "", ""}},
        {"Canada outside UPC-A", "7541234567899", {"754", "カナダ", "", "", ""}},
        {"Korea", "8801234567893", {"880", "韓国", "", "", ""}},
        {"just after Korea", "8811234567892", {"", Unknown, "", "", ""}},
        {"just before Australia", "9291234567891", {"", Unknown, "", "", ""}},
        {"Australia begins", "9301234567897", {"93", "オーストラリア", "", "", ""}},
        {"Australia ends", "9391234567898", {"93", "オーストラリア", "", "", ""}},
        {"New Zealand begins", "9401234567894", {"94", "ニュージーランド", "", "", ""}},
        {"New Zealand ends", "9491234567895", {"94", "ニュージーランド", "", "", ""}},
        {"GS1 Global Office", "9501234567891", {"950", GlobalOffice, "", "", ""}},
        {"Malaysia", "9551234567896", {"955", "マレーシア", "", "", ""}},
        {"GS1 Global Office, a whole ten", "9691234567899", {"96", GlobalOffice, "", "", ""}},
        {"held back from 970", "9701234567895", {"", Unknown, "", "", ""}},
        {"just before serials", "9761234567899", {"", Unknown, "", "", ""}},
        {"serials", "9771234567898", {"977", Serials, "", "", ""}},
        {"refund receipts, just after books", "9801234567892", {"980", Refund, "", "", ""}},
        {"coupons in a common currency begin", "9811234567891", {"981", Coupon, "", "", ""}},
        {"coupons in a common currency end", "9841234567898", {"984", Coupon, "", "", ""}},
        {"just after them", "9851234567897", {"", Unknown, "", "", ""}},
        {"just before coupons", "9891234567893", {"", Unknown, "", "", ""}},
        {"coupons begin", "9901234567899", {"99", Coupon, "", "", ""}},
        {"coupons end at the last prefix", "9991234567890", {"99", Coupon, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectMeaning(Case);
}

TEST(DescribeJan, EveryRowHoldsItsUseFromFirstToLastAndNoFurther)
{
    // Nine 1s after the prefix keep 979 off printed music, 9790.
    const auto UseOf = [](int Prefix) {
        return DescribeJan(WithCheckDigit(ThreeDigits(Prefix) + "111111111")).Use;
    };
    for (const auto& Range : Gs1PrefixRanges) {
        SCOPED_TRACE(ThreeDigits(Range.First) + "-" + ThreeDigits(Range.Last));
        EXPECT_EQ(UseOf(Range.First), Range.Use);
        EXPECT_EQ(UseOf(Range.Last), Range.Use);
        if (Range.First > 0) {
            EXPECT_NE(UseOf(Range.First - 1), Range.Use);
        }
        if (Range.Last < 999) {
            EXPECT_NE(UseOf(Range.Last + 1), Range.Use);
        }
    }
}

TEST(DescribeJan, BooksGiveTheirIsbn10WithItsOwnCheckDigit)
{
    const TMeaningCase Cases[] = {
        // 4 8 7 2 3 4 8 8 8 weighted 10 down to 2: 40+72+56+14+18+20+32+24+16 = 292;
        // 292 mod 11 = 6, and 11 - 6 = 5. Publisher 87234 lies in 85000-89999.
        {"the user's book", "9784872348880", {"978", Books, "4-87234-888-5", "", ""}},
        // 4 0 6 1 2 3 4 9 6: 40+0+48+7+12+15+16+27+12 = 177; 177 mod 11 = 1, 11 - 1 = 10.
        {"check 10 is X", "9784061234963", {"978", Books, "4-06-123496-X", "", ""}},
        // 4 0 6 1 2 3 4 5 6: 40+0+48+7+12+15+16+15+12 = 165 = 15 * 11; (11 - 0) mod 11 = 0.
        {"check 11 wraps to 0", "9784061234567", {"978", Books, "4-06-123456-0", "", ""}},
        {"another group: no hyphens, X", "9780804429573", {"978", Books, "080442957X", "", ""}},
        {"another group: no hyphens", "9780306406157", {"978", Books, "0306406152", "", ""}},
        {"first two-digit publisher", "9784000000000", {"978", Books, "4-00-000000-4", "", ""}},
        {"last two-digit publisher", "9784190000002", {"978", Books, "4-19-000000-0", "", ""}},
        {"first three-digit publisher", "9784200000008", {"978", Books, "4-200-00000-8", "", ""}},
        {"last three-digit publisher", "9784699000008", {"978", Books, "4-699-00000-2", "", ""}},
        {"first four-digit publisher", "9784700000003", {"978", Books, "4-7000-0000-7", "", ""}},
        {"last four-digit publisher", "9784849900004", {"978", Books, "4-8499-0000-3", "", ""}},
        {"first five-digit publisher", "9784850000007", {"978", Books, "4-85000-000-2", "", ""}},
        {"last five-digit publisher", "9784899990000", {"978", Books, "4-89999-000-6", "", ""}},
        {"first six-digit publisher", "9784900000001", {"978", Books, "4-900000-00-0", "", ""}},
        {"last six-digit publisher", "9784949999007", {"978", Books, "4-949999-00-1", "", ""}},
        {"first seven-digit publisher", "9784950000006", {"978", Books, "4-9500000-0-4", "", ""}},
        {"last seven-digit publisher", "9784999999903", {"978", Books, "4-9999999-0-0", "", ""}},
        {"979 books have no ISBN-10", "9791032704844", {"979", Books, "", "", ""}},
        {"979-0 is printed music", "9790060115615", {"9790", Music, "", "", ""}},
        {"serials are no book", "9771234567003", {"977", Serials, "", "", ""}},
    };
    for (const auto& Case : Cases) {
        ExpectMeaning(Case);
        // Whatever the hyphens, the ten characters weigh to a multiple of 11.
        const auto Isbn10 = DescribeJan(Case.Digits).Isbn10;
        int Sum = 0, Weight = 10;
        for (char Character : Isbn10)
            if (Character != '-')
                Sum += (Character == 'X' ? 10 : Character - '0') * Weight--;
        EXPECT_EQ(Sum % 11, 0) << Isbn10;
        EXPECT_EQ(Weight, Isbn10.empty() ? 10 : 0) << Isbn10;
    }
}

TEST(DescribeJan, JapaneseBookSecondSymbolGivesClassAndPrice)
{
    const TMeaningCase Cases[] = {
        // 192 | 0081 | 04500 | 6: class C0081, 4,500 yen before tax.
        {"the example book", "1920081045006", {"192", BookCode, "", "C0081", "¥4,500"}},
        {"every class digit kept", "1920095012001", {"192", BookCode, "", "C0095", "¥1,200"}},
        {"lowest class, free", "1920000000000", {"192", BookCode, "", "C0000", "¥0"}},
        {"highest class and price", "1929999999999", {"192", BookCode, "", "C9999", "¥99,999"}},
        {"three digits: no comma", "1920000009997", {"192", BookCode, "", "C0000", "¥999"}},
        {"four digits: a comma", "1920000010009", {"192", BookCode, "", "C0000", "¥1,000"}},
        {"191 is held back, not a book", "1910081045007", {"", Unknown, "", "", ""}},
        {"193 is held back, not a book", "1930081045005", {"", Unknown, "", "", ""}},
        {"12 digits from 192 are UPC-A", "192008104504", {"1", UsCanada, "", "", ""}},
        {"8 digits from 192 are held back", "19212340", {"", Unknown, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectMeaning(Case);
}

TEST(DescribeJan, TwelveDigitsReadAsUpcA)
{
    // Read as 13 digits with a leading 0; the prefix is of the 12 as given.
    const TMeaningCase Cases[] = {
        {"number system 0", "036000291452", {"0", UsCanada, "", "", ""}},
        {"number system 1", "139123456781", {"1", UsCanada, "", "", ""}},
        {"number system 2: weighed in store", "212345678992", {"2", InStore, "", "", ""}},
        {"number system 4: in store", "412345678903", {"4", InStore, "", "", ""}},
        {"number system 5: coupon", "512345678900", {"5", Coupon, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectMeaning(Case);
}

TEST(DescribeJan, EightDigitsFollowTheTableSaveInStoreAndThirteenDigitUses)
{
    const TMeaningCase Cases[] = {
        {"0: in store", "01234565", {"0", InStore, "", "", ""}},
        {"2: in store", "21234569", {"2", InStore, "", "", ""}},
        {"GS1 US", "10012345", {"10", UsCanada, "", "", ""}},
        {"held back 140", "14012341", {"", Unknown, "", "", ""}},
        {"France", "30012349", {"30", "フランス", "", "", ""}},
        {"Bulgaria", "38012341", {"380", "ブルガリア", "", "", ""}},
        {"unassigned 381", "38112348", {"", Unknown, "", "", ""}},
        {"Japan, newer range", "45123450", {"45", Japan, "", "", ""}},
        {"Japan, older range", "49123456", {"49", Japan, "", "", ""}},
        {"GS1 Global Office", "96012345", {"96", GlobalOffice, "", "", ""}},
        {"held back 976", "97612346", {"", Unknown, "", "", ""}},
        {"serials need 13 digits", "97712343", {"", Unknown, "", "", ""}},
        {"books need 13 digits", "97812340", {"", Unknown, "", "", ""}},
        {"coupons need 13 digits", "99912345", {"", Unknown, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectMeaning(Case);
}

TEST(DescribeJan, AnythingButEightTwelveOrThirteenDigitsIsUnknown)
{
    const TMeaningCase Cases[] = {
        {"empty", "", {"", Unknown, "", "", ""}},
        {"one digit", "4", {"", Unknown, "", "", ""}},
        {"seven digits, one short of EAN-8", "4512345", {"", Unknown, "", "", ""}},
        {"nine digits, one over EAN-8", "451234501", {"", Unknown, "", "", ""}},
        {"eleven digits, one short of UPC-A", "03600029145", {"", Unknown, "", "", ""}},
        {"fourteen digits, one over EAN-13", "97848723488801", {"", Unknown, "", "", ""}},
        {"'/' lies just below '0'", "978487234888/", {"", Unknown, "", "", ""}},
        {"':' lies just above '9'", "97848723488:0", {"", Unknown, "", "", ""}},
        {"a letter among 13", "978487234X880", {"", Unknown, "", "", ""}},
        {"a space in a book code", "19200810 5006", {"", Unknown, "", "", ""}},
        {"a hyphen in an EAN-8", "4512-345", {"", Unknown, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectMeaning(Case);
}

TEST(UpcAOfUpcE, SpreadsTheSixDigitsByTheLast)
{
    // Each UPC-E's check digit is its UPC-A's, which the expansion keeps.
    const struct {
        const char* Reason;
        std::string UpcE, UpcA;
    } Cases[] = {
        {"d6 0: d1 d2 d6 0000 d3 d4 d5", "01234505", "012000003455"},
        {"d6 1: the same", "01234514", "012100003454"},
        {"d6 2: the same", "01234523", "012200003453"},
        {"d6 3: d1 d2 d3 00000 d4 d5", "01234531", "012300000451"},
        {"d6 4: d1 d2 d3 d4 00000 d5", "01234543", "012340000053"},
        {"d6 5: d1 to d5 0000 d6", "01234558", "012345000058"},
        {"d6 9: the same", "01234596", "012345000096"},
        {"zint's UPC-E of 123456", "01234565", "012345000065"},
        {"the often-quoted example", "04252614", "042100005264"},
        {"number system 1 kept in front", "19876520", "198200007650"},
        {"all zeros", "10000007", "100000000007"},
        {"all nines", "09999992", "099999000092"},
        {"seven digits", "0123456", ""},
        {"nine digits", "012345650", ""},
        {"a letter", "0123456X", ""},
        {"empty", "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Reason) + ": " + Case.UpcE);
        EXPECT_EQ(UpcAOfUpcE(Case.UpcE), Case.UpcA);
    }
}

struct TSymbolCase {
    const char* Reason;
    TSymbolKind Kind;
    std::string Text;
    TJanMeaning Expected;
};

void ExpectSymbolMeaning(const TSymbolCase& Case)
{
    SCOPED_TRACE(std::string(Case.Reason) + ": " + Case.Text);
    const auto Meaning = DescribeSymbol(Case.Kind, Case.Text);
    EXPECT_EQ(Meaning.Prefix, Case.Expected.Prefix);
    EXPECT_EQ(Meaning.Use, Case.Expected.Use);
    EXPECT_EQ(Meaning.Isbn10, Case.Expected.Isbn10);
    EXPECT_EQ(Meaning.Classification, Case.Expected.Classification);
    EXPECT_EQ(Meaning.Price, Case.Expected.Price);
}

TEST(DescribeSymbol, EachKindIsDescribedByTheNumberItCarries)
{
    using enum TSymbolKind;
    const TSymbolCase Cases[] = {
        {"EAN-13: a book", Ean13, "9784872348880", {"978", Books, "4-87234-888-5", "", ""}},
        {"EAN-13: its price", Ean13, "1920081045006", {"192", BookCode, "", "C0081", "¥4,500"}},
        {"EAN-13: Japan", Ean13, "4901234567894", {"49", Japan, "", "", ""}},
        {"EAN-13 with a leading 0: UPC-A", Ean13, "0036000291452", {"00", UsCanada, "", "", ""}},
        {"EAN-13 takes no 12 digits", Ean13, "036000291452", {"", Unknown, "", "", ""}},
        {"EAN-13 takes no 8 digits", Ean13, "49123456", {"", Unknown, "", "", ""}},
        {"EAN-8: Japan", Ean8, "49123456", {"49", Japan, "", "", ""}},
        {"EAN-8: in store", Ean8, "01234565", {"0", InStore, "", "", ""}},
        {"EAN-8: books need 13 digits", Ean8, "97812340", {"", Unknown, "", "", ""}},
        {"EAN-8 takes no 13 digits", Ean8, "4901234567894", {"", Unknown, "", "", ""}},
        // 01234565 as an EAN-8 is in store (above); as a UPC-E, the UPC-A 012345000065.
        {"UPC-E: number system 0", UpcE, "01234565", {"0", UsCanada, "", "", ""}},
        {"UPC-E: number system 1", UpcE, "19876520", {"1", UsCanada, "", "", ""}},
        {"UPC-E takes no 12 digits", UpcE, "012345000065", {"", Unknown, "", "", ""}},
        {"UPC-E takes no letter", UpcE, "0123456X", {"", Unknown, "", "", ""}},
        {"Code 39: no number", Code39, "SCAN-39", {"", "", "", "", ""}},
        {"Code 39 of a book's digits: still none", Code39, "9784872348880", {"", "", "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectSymbolMeaning(Case);
}

TEST(DescribeSymbol, AnAddOnLeavesTheMeaningToTheDigitsBeforeIt)
{
    using enum TSymbolKind;
    const TSymbolCase Cases[] = {
        {"a book's 5-digit price add-on",
         Ean13,
         "9784872348880 54500",
         {"978", Books, "4-87234-888-5", "", ""}},
        {"a serial's 2-digit issue", Ean13, "9771234567003 12", {"977", Serials, "", "", ""}},
        {"after an EAN-8", Ean8, "49123456 12", {"49", Japan, "", "", ""}},
        {"after a UPC-E", UpcE, "01234565 12345", {"0", UsCanada, "", "", ""}},
        {"three digits are no add-on", Ean13, "9784872348880 123", {"", Unknown, "", "", ""}},
        {"one digit is none", Ean13, "9784872348880 1", {"", Unknown, "", "", ""}},
        {"nothing after the space", Ean13, "9784872348880 ", {"", Unknown, "", "", ""}},
        {"a letter in it", Ean13, "9784872348880 1A", {"", Unknown, "", "", ""}},
        {"a second space", Ean13, "9784872348880 12 45", {"", Unknown, "", "", ""}},
        {"too few digits before it", Ean13, "978487234888 12", {"", Unknown, "", "", ""}},
    };
    for (const auto& Case : Cases)
        ExpectSymbolMeaning(Case);
}

} // namespace
