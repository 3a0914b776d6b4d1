/*
 * Takes symbols drawn by zint through a round trip without the tolerant reader: the middle row of
 * the picture is sampled into cells, and ReadJan or ReadCode39 must turn the cells back into the
 * text that was asked for. Module widths from one pixel upwards are tried, so a failure's trace
 * names both the text and the width.
 */
#include "tests/support/ZintPictures.h"
#include "decode/ReadBarcode.h"

#include <gtest/gtest.h>

namespace {

using namespace TestSupport;

TEST(ZintPictures, JanReadsAtEveryModuleWidth)
{
    for (const char* Digits : {"4006381333931", "9784101092058", "0123456789012"}) {
        for (int PixelsPerModule = 1; PixelsPerModule <= 4; ++PixelsPerModule) {
            SCOPED_TRACE(std::string(Digits) + " at " + std::to_string(PixelsPerModule) + " px");
            // zint gets 12 digits and works out the check digit itself, so 012345678901 has to
            // come back as 0123456789012: the digits weighted 1 and 3 in turn add up to 98, which
            // leaves 2.
            const QImage Picture =
                ZintPicture({"-b", "EANX", "-d", QString(Digits).left(12), "--notext", "--scale",
                             ZintScale(PixelsPerModule)},
                            QString("ean-%1-%2.bmp").arg(Digits).arg(PixelsPerModule));
            ASSERT_FALSE(Picture.isNull());
            const auto Cells = SampleMiddleRow(Picture);
            std::string Text, Message;
            EXPECT_TRUE(
                ReadJan(Cells.data(), static_cast<std::int32_t>(Cells.size()) - 1, Text, Message))
                << Message;
            EXPECT_EQ(Text, Digits);
        }
    }
}

} // namespace

namespace {

// zint draws Code 39 with wide elements twice as wide as narrow ones and no quiet zone.
TEST(ZintPictures, Code39ReadsAtSeveralModuleWidths)
{
    const std::string Data[] = {"0123456789", "ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "A-B.C D$E/F+G%H",
                                "CODE 39"};
    // Names the picture files, since a text such as A-B.C D$E/F+G%H holds a slash, which would be
    // taken for a folder.
    int Index = 0;
    for (const auto& Text : Data) {
        for (int PixelsPerModule : {1, 2, 3, 5}) {
            SCOPED_TRACE(Text + " at " + std::to_string(PixelsPerModule) + " px");
            const QImage Picture =
                ZintPicture({"-b", "CODE39", "-d", QString::fromStdString(Text), "--notext",
                             "--scale", ZintScale(PixelsPerModule)},
                            QString("code39-%1-%2.bmp").arg(Index).arg(PixelsPerModule));
            ASSERT_FALSE(Picture.isNull());
            const auto Cells = SampleMiddleRow(Picture);
            std::string Decoded, Message;
            EXPECT_TRUE(ReadCode39(Cells.data(), static_cast<std::int32_t>(Cells.size()) - 1,
                                   Decoded, Message))
                << Message;
            EXPECT_EQ(Decoded, Text);
        }
        ++Index;
    }
}

} // namespace
