#pragma once

// What the digits of a JAN (EAN-13, EAN-8, UPC-E) or UPC-A text mean: who gave out the
// number or what kind of number it is, the ISBN-10 of a book, and the class and
// price of a Japanese book's second symbol. It only describes a text already read;
// the text itself is never changed.
//
// Sources: the list of GS1 prefixes that GS1 Global Office publishes with the
// GS1 system's general rules; the International ISBN Agency's rules for the
// ISBN-10 check digit and the publisher ranges of registration group 4 (Japan);
// the 書籍JANコード of the Japan Publishing Organization for Information
// Infrastructure Development (JPO).

#include "decode/ReadBarcode.h"

#include <array>
#include <string>
#include <string_view>

// The texts the window shows.
namespace JanMeaningTexts {

inline constexpr std::string_view UnknownPrefix = "不明なプレフィックスです。";
inline constexpr std::string_view UsCanada = "UPC-A / 米国・カナダ";
inline constexpr std::string_view InStore = "店舗内コード";
inline constexpr std::string_view Coupon = "クーポン";
inline constexpr std::string_view Japan = "日本";
inline constexpr std::string_view Gs1GlobalOffice = "GS1 本部";
inline constexpr std::string_view Serials = "逐次刊行物 (ISSN)";
inline constexpr std::string_view Books = "書籍 (ISBN)";
inline constexpr std::string_view Music = "楽譜 (ISMN)";
inline constexpr std::string_view RefundReceipt = "返金レシート";
inline constexpr std::string_view JapaneseBookCode = "日本の書籍の分類と価格";
inline constexpr std::string_view YenSign = "¥";

} // namespace JanMeaningTexts

struct TGs1PrefixRange {
    int First; // the first three-digit prefix of the range
    int Last;  // the last, included
    std::string_view Use;
};

// The three-digit prefixes given out, ascending. A prefix in no row is unassigned
// or held back by GS1, 140 to 199 among them: 192 means something only as the
// start of a Japanese book's second symbol, which DescribeJan tells before this
// table. Only ranges confirmed by more than one copy of the list are held here.
inline constexpr auto Gs1PrefixRanges = std::to_array<TGs1PrefixRange>({
    {0, 19, JanMeaningTexts::UsCanada},
    {20, 29, JanMeaningTexts::InStore},
    {30, 39, JanMeaningTexts::UsCanada},
    {40, 49, JanMeaningTexts::InStore},
    {50, 59, JanMeaningTexts::Coupon},
    {60, 139, JanMeaningTexts::UsCanada},
    {200, 299, JanMeaningTexts::InStore},
    {300, 379, "フランス"},
    {380, 380, "ブルガリア"},
    {383, 383, "スロベニア"},
    {385, 385, "クロアチア"},
    {387, 387, "ボスニア・ヘルツェゴビナ"},
    {389, 389, "モンテネグロ"},
    {400, 440, "ドイツ"},
    {450, 459, JanMeaningTexts::Japan},
    {460, 469, "ロシア"},
    {470, 470, "キルギス"},
    {471, 471, "台湾"},
    {474, 474, "エストニア"},
    {475, 475, "ラトビア"},
    {476, 476, "アゼルバイジャン"},
    {477, 477, "リトアニア"},
    {478, 478, "ウズベキスタン"},
    {479, 479, "スリランカ"},
    {480, 480, "フィリピン"},
    {481, 481, "ベラルーシ"},
    {482, 482, "ウクライナ"},
    {483, 483, "トルクメニスタン"},
    {484, 484, "モルドバ"},
    {485, 485, "アルメニア"},
    {486, 486, "ジョージア"},
    {487, 487, "カザフスタン"},
    {488, 488, "タジキスタン"},
    {489, 489, "香港"},
    {490, 499, JanMeaningTexts::Japan},
    {500, 509, "英国"},
    {520, 521, "ギリシャ"},
    {528, 528, "レバノン"},
    {529, 529, "キプロス"},
    {530, 530, "アルバニア"},
    {531, 531, "北マケドニア"},
    {535, 535, "マルタ"},
    {539, 539, "アイルランド"},
    {540, 549, "ベルギー・ルクセンブルク"},
    {560, 560, "ポルトガル"},
    {569, 569, "アイスランド"},
    {570, 579, "デンマーク"},
    {590, 590, "ポーランド"},
    {594, 594, "ルーマニア"},
    {599, 599, "ハンガリー"},
    {600, 601, "南アフリカ"},
    {603, 603, "ガーナ"},
    {604, 604, "セネガル"},
    {608, 608, "バーレーン"},
    {609, 609, "モーリシャス"},
    {611, 611, "モロッコ"},
    {613, 613, "アルジェリア"},
    {615, 615, "ナイジェリア"},
    {616, 616, "ケニア"},
    {618, 618, "コートジボワール"},
    {619, 619, "チュニジア"},
    {620, 620, "タンザニア"},
    {621, 621, "シリア"},
    {622, 622, "エジプト"},
    {623, 623, "ブルネイ"},
    {624, 624, "リビア"},
    {625, 625, "ヨルダン"},
    {626, 626, "イラン"},
    {627, 627, "クウェート"},
    {628, 628, "サウジアラビア"},
    {629, 629, "アラブ首長国連邦"},
    {640, 649, "フィンランド"},
    {690, 699, "中国"},
    {700, 709, "ノルウェー"},
    {729, 729, "イスラエル"},
    {730, 739, "スウェーデン"},
    {740, 740, "グアテマラ"},
    {741, 741, "エルサルバドル"},
    {742, 742, "ホンジュラス"},
    {743, 743, "ニカラグア"},
    {744, 744, "コスタリカ"},
    {745, 745, "パナマ"},
    {746, 746, "ドミニカ共和国"},
    {750, 750, "メキシコ"},
    {754, 755, "カナダ"},
    {759, 759, "ベネズエラ"},
    {760, 769, "スイス"},
    {770, 771, "コロンビア"},
    {773, 773, "ウルグアイ"},
    {775, 775, "ペルー"},
    {777, 777, "ボリビア"},
    {778, 779, "アルゼンチン"},
    {780, 780, "チリ"},
    {784, 784, "パラグアイ"},
    {786, 786, "エクアドル"},
    {789, 790, "ブラジル"},
    {800, 839, "イタリア"},
    {840, 849, "スペイン"},
    {850, 850, "キューバ"},
    {858, 858, "スロバキア"},
    {859, 859, "チェコ"},
    {860, 860, "セルビア"},
    {865, 865, "モンゴル"},
    {867, 867, "北朝鮮"},
    {868, 869, "トルコ"},
    {870, 879, "オランダ"},
    {880, 880, "韓国"},
    {884, 884, "カンボジア"},
    {885, 885, "タイ"},
    {888, 888, "シンガポール"},
    {890, 890, "インド"},
    {893, 893, "ベトナム"},
    {896, 896, "パキスタン"},
    {899, 899, "インドネシア"},
    {900, 919, "オーストリア"},
    {930, 939, "オーストラリア"},
    {940, 949, "ニュージーランド"},
    {950, 952, JanMeaningTexts::Gs1GlobalOffice},
    {955, 955, "マレーシア"},
    {958, 958, "マカオ"},
    {960, 969, JanMeaningTexts::Gs1GlobalOffice},
    {977, 977, JanMeaningTexts::Serials},
    {978, 979, JanMeaningTexts::Books},
    {980, 980, JanMeaningTexts::RefundReceipt},
    {981, 984, JanMeaningTexts::Coupon},
    {990, 999, JanMeaningTexts::Coupon},
});

// Ascending without overlap, within 000 to 999, and no use on two rows that touch:
// a row's use then ends exactly at its bounds, which is what the shortest deciding
// prefix of DescribeJan relies on.
constexpr bool Gs1PrefixRangesAreSound()
{
    int PreviousLast = -1;
    std::string_view PreviousUse;
    for (const auto& Range : Gs1PrefixRanges) {
        if (Range.First <= PreviousLast || Range.Last < Range.First || Range.Last > 999)
            return false;
        if (Range.First == PreviousLast + 1 && Range.Use == PreviousUse)
            return false;
        PreviousLast = Range.Last;
        PreviousUse = Range.Use;
    }
    return true;
}
static_assert(Gs1PrefixRangesAreSound());

struct TJanMeaning {
    // The leading digits of the text that decide its use: as few as do, so "45" for
    // 450 to 459 and "471" for 471 alone; "9790" for printed music, "192" for a
    // Japanese book's second symbol. Empty when the use is unknown.
    std::string Prefix;
    // Who gave out the number or what kind of number it is, in words; UnknownPrefix
    // for a prefix unassigned or held back, and for a text that is no JAN. Empty
    // only for a Code 39 symbol (DescribeSymbol), whose text has no such meaning.
    std::string Use;
    // For 978 only: the book's ISBN-10, the nine digits after 978 and their own
    // check digit (0 to 9 or X), computed afresh. In group 4 (Japan) hyphens follow
    // the group, the publisher (by that group's publisher ranges) and the title;
    // any other group gives the ten characters without hyphens. Empty otherwise:
    // 979 has no ISBN-10.
    std::string Isbn10;
    // For a Japanese book's second symbol only: "C" and its four class digits
    // (target readers, form, subject in two digits), e.g. "C0081".
    std::string Classification;
    // For a Japanese book's second symbol only: its price before tax in yen, with
    // a comma every three digits, e.g. "¥4,500".
    std::string Price;
};

// Describes Digits: 13 digits (EAN-13, or UPC-A with its leading 0), 12 (UPC-A,
// read as 13 with a leading 0, its Prefix then taken from the 12 as given) or 8
// (EAN-8). The check digit is not verified. A 13-digit text that begins with 192
// is a Japanese book's second symbol: 192, four class digits, the price in five,
// the check digit. An EAN-8 that begins with 0 or 2 is in-store, Prefix that one
// digit; any other follows the same table, except that the uses from 977 up
// (serials, books, refund receipts, coupons) need 13 digits and are unknown.
// Anything else, or any character other than 0 to 9, gives the unknown use and
// every other member empty.
TJanMeaning DescribeJan(std::string_view Digits);

// The 12-digit UPC-A that UpcE, the eight digits a UPC-E symbol prints (number
// system, six digits, check digit), stands for: the number system, the six
// digits d1 to d6 spread out by d6 (0 to 2: d1 d2 d6 0000 d3 d4 d5; 3: d1 d2 d3
// 00000 d4 d5; 4: d1 d2 d3 d4 00000 d5; 5 to 9: d1 d2 d3 d4 d5 0000 d6), the
// check digit. Anything but eight digits gives an empty text.
std::string UpcAOfUpcE(std::string_view UpcE);

// Describes Text, a symbol of Kind as a reader gives it: an EAN-13 (13 digits) or
// an EAN-8 (8) as DescribeJan does; a UPC-E (8: number system, six digits, check
// digit) as the UPC-A it stands for (UpcAOfUpcE), its Prefix the number system.
// A text that ends in a space and a 2- or 5-digit add-on is described by the
// digits before the space; the add-on itself is not described. Digits of another
// number than the kind's, any character but 0 to 9 outside that one space, or an
// add-on of another length give the unknown use and every other member empty. A
// Code 39 symbol's text carries no number to describe: every member empty, Use
// too.
TJanMeaning DescribeSymbol(TSymbolKind Kind, std::string_view Text);
