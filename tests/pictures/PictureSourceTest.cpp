#include "pictures/qt/PictureSource.h"

#include "base/Pixels.h"
#include "tests/support/ZintPictures.h"
#include "toolkit/Graphics.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A picture of every colour its format can hold in a few pixels: gradients
// across, a different one down.
QImage Sample(QImage::Format Format, const QList<QRgb>& Palette = {})
{
    QImage Picture(37, 5, QImage::Format_ARGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgba(7 * X, 50 * Y, 255 - 6 * X, Y == 2 ? 80 + X : 255));
    if (Palette.isEmpty())
        return Picture.convertToFormat(Format);
    return Picture.convertToFormat(Format, Palette);
}

// Rows read one at a time are the rows of the picture converted whole, composed
// onto white, whatever format Qt's readers give; their gray levels are those of
// those rows.
TEST(PictureSource, RowsAreThoseOfTheWholePicture)
{
    const QList<QRgb> Opaque = {qRgb(0, 0, 0), qRgb(200, 10, 40), qRgb(255, 255, 255),
                                qRgb(30, 140, 90)};
    const QList<QRgb> Translucent = {qRgb(0, 0, 0), qRgba(200, 10, 40, 90), qRgb(255, 255, 255)};
    const struct {
        const char* Name;
        QImage Picture;
        QImage::Format Read; // what the reader gives, to be sure the case is the one meant
        const char* Extension = "png";
    } Cases[] = {
        {"rgb", Sample(QImage::Format_RGB32), QImage::Format_RGB32},
        {"argb", Sample(QImage::Format_ARGB32), QImage::Format_ARGB32},
        {"gray", Sample(QImage::Format_Grayscale8), QImage::Format_Grayscale8},
        {"plain", Sample(QImage::Format_RGB888), QImage::Format_RGB32, "bmp"}, // row by row
        {"palette", Sample(QImage::Format_Indexed8, Opaque), QImage::Format_Indexed8},
        {"palette-alpha", Sample(QImage::Format_Indexed8, Translucent), QImage::Format_Indexed8},
        {"one-bit", Sample(QImage::Format_Mono, {qRgb(250, 240, 200), qRgb(20, 0, 90)}),
         QImage::Format_Mono},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const QString File =
            TestSupport::PicturePath(QString("source-%1.%2").arg(Case.Name, Case.Extension));
        ASSERT_TRUE(Case.Picture.save(File));
        const QImage Read(File);
        ASSERT_EQ(Read.format(), Case.Read);
        const TBitmap Whole(Read);

        TPictureSource Source(File.toStdString());
        ASSERT_EQ(Source.Width(), Whole.Width());
        ASSERT_EQ(Source.Height(), Whole.Height());
        std::vector<std::uint8_t> Gray;
        for (std::int32_t Y : {2, 0, 4, 1, 3}) {
            EXPECT_EQ(std::memcmp(Source.Row(Y), Whole.ScanLine(Y), 3 * Whole.Width()), 0)
                << "row " << Y;
            GrayRow(Whole.ScanLine(Y), 0, Whole.Width(), Gray);
            const std::uint8_t* Levels = Source.GrayLevels(Y);
            EXPECT_EQ(std::vector(Levels, Levels + Whole.Width()), Gray) << "row " << Y;
        }
    }
}

} // namespace
