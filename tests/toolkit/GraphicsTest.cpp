/*
 * Tests bitmaps, their canvases and block copies by drawing small pictures and reading the pixels
 * back. In the clipping and block copy tests the expected colour is worked out from the
 * coordinates over the whole target, so a pixel painted outside its area fails as much as one left
 * out. Other cases cover byte order, transparency, the end point of a line and who owns the pixels
 * after a copy.
 */
#include "toolkit/Graphics.h"
#include "toolkit/PaintBox.h"

#include "base/Exception.h"
#include "tests/support/BitmapPixels.h"
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using TestSupport::PixelAt;

TEST(TBitmap, RowsAreBlueGreenRedFromTheTop)
{
    QImage Picture(3, 2, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    Picture.setPixel(1, 1, qRgb(10, 20, 30));
    const TBitmap Bitmap(Picture);
    const std::uint8_t* Row = Bitmap.ScanLine(1);
    // At three bytes a pixel, pixel 1 starts at byte 3, and its red value 10 comes last.
    EXPECT_EQ((std::vector<int>{Row[3], Row[4], Row[5]}), (std::vector<int>{30, 20, 10}));
    EXPECT_THROW(Bitmap.ScanLine(2), ERangeError);
    EXPECT_THROW(Bitmap.ScanLine(-1), ERangeError);
}

// Both pixels have black colour values, so a conversion that dropped the alpha would make both of
// them black.
TEST(TBitmap, TransparentPixelsBecomeWhite)
{
    QImage Picture(2, 1, QImage::Format_ARGB32);
    Picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    Picture.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const TBitmap Bitmap(Picture);
    EXPECT_EQ(PixelAt(Bitmap, 0, 0), clWhite);
    EXPECT_EQ(PixelAt(Bitmap, 1, 0), clBlack);
}

TEST(TCanvas, FillAndDrawAreClipped)
{
    TBitmap Target;
    Target.SetSize(6, 4);
    Target.Canvas().Brush.Color = clWhite;
    Target.Canvas().FillRect({-10, -10, 100, 100});

    QImage Picture(4, 3, QImage::Format_RGB32);
    Picture.fill(qRgb(1, 2, 3));
    Target.Canvas().Draw(-2, 2, TBitmap(Picture)); // covers columns 0-1, rows 2-3
    Target.Canvas().Draw(5, -1, TBitmap(Picture)); // covers column 5, rows 0-1
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
            const bool Covered = (X <= 1 && Y >= 2) || (X == 5 && Y <= 1);
            EXPECT_EQ(PixelAt(Target, X, Y), Covered ? TColor(1, 2, 3) : clWhite) << X << ", " << Y;
        }
}

// Nothing sets the brush or the pen here, so the test also relies on a new canvas filling in white
// and drawing in black.
TEST(TCanvas, LineToLeavesOutItsEndPoint)
{
    TBitmap Target;
    Target.SetSize(5, 5);
    Target.Canvas().FillRect({0, 0, 5, 5});
    Target.Canvas().MoveTo(0, 0);
    Target.Canvas().LineTo(4, 4);
    for (int I = 0; I < 5; ++I)
        EXPECT_EQ(PixelAt(Target, I, I), I < 4 ? clBlack : clWhite) << I;
    // The pen moves to the end point although that pixel is not drawn, so a next line would start
    // from there.
    EXPECT_EQ(Target.Canvas().PenPos(), (TPoint{4, 4}));
}

// A copy, made or assigned, is a bitmap of its own: its canvas draws on it,
// never on the bitmap it was copied from, and drawing on either leaves the
// other as it was.
TEST(TBitmap, ACopyDrawsOnItself)
{
    TBitmap Source;
    Source.SetSize(4, 4);
    Source.Canvas().Brush.Color = clWhite;
    Source.Canvas().FillRect({0, 0, 4, 4});

    TBitmap Made(Source);
    TBitmap Assigned;
    Assigned = Source;
    for (TBitmap* Copy : {&Made, &Assigned}) {
        Copy->Canvas().Brush.Color = clRed;
        Copy->Canvas().FillRect({0, 0, 2, 2});
        EXPECT_EQ(PixelAt(*Copy, 1, 1), clRed);
        EXPECT_EQ(PixelAt(Source, 1, 1), clWhite) << "the source is untouched";
    }
    // Now the other way round: black on the source must not show in the copies, at a pixel the
    // loop above left white.
    Source.Canvas().Brush.Color = clBlack;
    Source.Canvas().FillRect({2, 2, 4, 4});
    EXPECT_EQ(PixelAt(Made, 3, 3), clWhite);
    EXPECT_EQ(PixelAt(Assigned, 3, 3), clWhite);
}

TEST(TBitmap, ResizingToTheSameSizeKeepsThePixels)
{
    TBitmap Bitmap;
    Bitmap.SetSize(4, 4);
    // An unchanged row address is the sign that the bitmap kept its buffer instead of making a new
    // one.
    const std::uint8_t* Before = Bitmap.ScanLine(0);
    Bitmap.SetSize(4, 4);
    EXPECT_EQ(Bitmap.ScanLine(0), Before);
    Bitmap.SetSize(0, 4);
    EXPECT_TRUE(Bitmap.Empty());
}

} // namespace

namespace {

// BitBlt converts straight into 32-bit raster surfaces and lets the painter
// convert for anything else; both must give the source's pixels, for every
// width (the vector loop leaves a scalar tail).
TEST(BitBlt, CopiesEveryPixelOntoAnySurface)
{
    for (const auto Format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        for (int Width = 1; Width <= 40; ++Width) {
            // With widths up to 40, X * 6 stays at 234 or less and Y * 80 at 160 or less, so no
            // colour value overflows its byte.
            QImage Picture(Width, 3, QImage::Format_RGB32);
            for (int Y = 0; Y < 3; ++Y)
                for (int X = 0; X < Width; ++X)
                    Picture.setPixel(X, Y, qRgb(X * 6, Y * 80, 255 - X));
            const TBitmap Source(Picture);
            // Leaves two spare columns on either side, one row above and two below, where a write
            // past the block shows up as a pixel that is not white.
            QImage Surface(Width + 4, 6, Format);
            Surface.fill(Qt::white);
            {
                // The inner scope ends the painter before the surface is read.
                QPainter Painter(&Surface);
                BitBlt(Painter, 2, 1, Width, 3, Source, 0, 0);
            }
            for (int Y = 0; Y < 6; ++Y)
                for (int X = 0; X < Width + 4; ++X) {
                    const bool Inside = X >= 2 && X < Width + 2 && Y >= 1 && Y < 4;
                    // ASSERT stops at the first wrong pixel. On the premultiplied surface it also
                    // requires the alpha to come out as 255.
                    ASSERT_EQ(Surface.pixel(X, Y),
                              Inside ? Picture.pixel(X - 2, Y - 1) : qRgb(255, 255, 255))
                        << "format " << Format << ", width " << Width << ", at " << X << ", " << Y;
                }
        }
    }
}

} // namespace
