#include "cli/Json.h"
#include "cli/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Byte strings that try the edges of UTF-8: every kind of sequence cut short,
// overlong, a surrogate, past U+10FFFF, stray continuation bytes, and the
// characters JSON escapes.
std::vector<std::string> EdgeTexts()
{
    return {"",
            "plain ascii",
            "\"quoted\" \\ back/slash",
            std::string("\0\x01\x08\x09\x0A\x0C\x0D\x1F\x7F", 9),
            "日本語のテキスト",
            "\xF0\x9F\x98\x80 four bytes",
            "\xEF\xBF\xBD replacement",
            "\xEF\xBF\xBF noncharacter",
            "cut \xE6\x97",
            "cut at end \xF0\x9F\x98",
            "overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF",
            "surrogate \xED\xA0\x80 \xED\xBF\xBF",
            "beyond \xF4\x90\x80\x80 \xF5\x80\x80\x80 \xFF \xFE",
            "stray \x80\xBF continuation",
            "not\xFFutf8.bmp"};
}

// Random bytes, mostly from the ranges where UTF-8's rules lie.
std::vector<std::string> RandomTexts()
{
    std::mt19937 Random(20261216);
    const unsigned char Interesting[] = {0x00, 0x1F, 0x22, 0x41, 0x5C, 0x7F, 0x80, 0x8F,
                                         0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                         0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> Texts;
    for (int I = 0; I < 3000; ++I) {
        std::string Text(Random() % 9, '\0');
        for (char& C : Text)
            C = static_cast<char>(Interesting[Random() % sizeof Interesting]);
        Texts.push_back(Text);
    }
    return Texts;
}

// The text as Qt takes it, which drops a leading byte order mark.
QString QtText(const std::string& Bytes)
{
    return QString::fromStdString(Bytes);
}

constexpr const char* ByteOrderMark = "\xEF\xBB\xBF";

// Scripts read barcode-scan's JSON as Qt's compact form wrote it: the same
// text for the same values, bytes that are not UTF-8 replaced as Qt replaces
// them, and well-formed UTF-8 told as Qt tells it.
TEST(Json, WritesWhatQtsCompactFormWrites)
{
    auto Texts = EdgeTexts();
    const auto Random = RandomTexts();
    Texts.insert(Texts.end(), Random.begin(), Random.end());
    for (const auto& Text : Texts) {
        if (Text.rfind(ByteOrderMark, 0) == 0)
            continue;
        SCOPED_TRACE(QByteArray::fromStdString(Text).toHex().toStdString());
        EXPECT_EQ(IsUtf8(Text), QtText(Text).toStdString() == Text);
        EXPECT_EQ(ValidUtf8(Text), QtText(Text).toStdString());

        TJsonObject Ours;
        Ours.Set("text", Text);
        Ours.Set("ok", Text.size() % 2 == 0);
        Ours.Set("row", static_cast<std::int32_t>(Text.size()) - 4);
        Ours.Set("rows", std::vector<std::int32_t>{-1, 0, 2147483647});
        Ours.Set("explain", std::vector<std::string>{Text, "b"});
        Ours.Set("a", std::int64_t{-2147483648LL});
        TJsonObject Place;
        Place.Set("name", Text);
        Place.Set("left", 3);
        Ours.Set("place", Place);
        Ours.Set("symbols", std::vector<TJsonObject>{Place, TJsonObject()});
        const QJsonObject TheirPlace{{"name", QtText(Text)}, {"left", 3}};
        const QJsonObject Theirs{{"place", TheirPlace},
                                 {"symbols", QJsonArray{TheirPlace, QJsonObject()}},
                                 {"text", QtText(Text)},
                                 {"ok", Text.size() % 2 == 0},
                                 {"row", static_cast<int>(Text.size()) - 4},
                                 {"rows", QJsonArray{-1, 0, 2147483647}},
                                 {"explain", QJsonArray{QtText(Text), "b"}},
                                 {"a", -2147483648LL}};
        EXPECT_EQ(Ours.Compact(),
                  QJsonDocument(Theirs).toJson(QJsonDocument::Compact).toStdString());
    }
}

// A name that begins with a byte order mark keeps it: it is well-formed UTF-8,
// the character U+FEFF, where Qt would have dropped it.
TEST(Json, KeepsALeadingByteOrderMark)
{
    const std::string Name = std::string(ByteOrderMark) + "label.png";
    EXPECT_TRUE(IsUtf8(Name));
    EXPECT_EQ(ValidUtf8(Name), Name);
    TJsonObject Object;
    Object.Set("file", Name);
    EXPECT_EQ(Object.Compact(), "{\"file\":\"" + Name + "\"}");
}

} // namespace
