// The picture area as a viewer: zoom and scroll change what is seen, never
// what is read.

#include "ui/PictureView.h"
#include "ui/Unit1.h"

#include "tests/support/MainFormFixture.h"
#include "tests/support/ZintPictures.h"
#include "toolkit/PaintBox.h"
#include "ui/ImageUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace TestSupport;

const QString Digits = "4006381333931";

// A 4,000 x 3,000 photograph-sized picture, white, with an EAN-13 symbol at
// four pixels a module in its lower right, its bars from column 3,244.
QImage LargePicture()
{
    const QImage Symbol = ZintPicture(
        {"-b", "EANX", "-d", Digits.left(12), "--notext", "--scale", ZintScale(4)}, "view-ean.bmp");
    QImage Picture(4000, 3000, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter(&Picture).drawImage(3200, 2600, Symbol);
    return Picture;
}

class PictureViewTest : public TMainFormFixture {
  protected:
    // A drag over the picture rectangle From .. To (picture pixels), through
    // the view as it is.
    void DragOverPicture(QPoint From, QPoint To)
    {
        const TPictureView& View = Form.View();
        Drag({View.ViewX(From.x()), View.ViewY(From.y())},
             {View.ViewX(To.x()), View.ViewY(To.y())});
    }

    void Wheel(QPoint At, QPoint Angle, Qt::KeyboardModifiers Keys)
    {
        QWheelEvent Event(QPointF(At), QPointF(Form.PaintBox1->mapToGlobal(At)), QPoint(), Angle,
                          Qt::NoButton, Keys, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Form.PaintBox1, &Event);
    }
};

TEST_F(PictureViewTest, ALargePictureOpensFittedAndSmallOnesAtActualSize)
{
    Paste(LargePicture());
    EXPECT_DOUBLE_EQ(Form.View().Zoom, std::min(407.0 / 4000, 224.0 / 3000));
    EXPECT_FALSE(Form.ScrollBarH->isVisible());
    EXPECT_FALSE(Form.ScrollBarV->isVisible());
    EXPECT_TRUE(Form.StatusLine->text().contains("4000 × 3000"))
        << Form.StatusLine->text().toStdString();

    Paste(QImage(200, 100, QImage::Format_RGB32));
    EXPECT_TRUE(Form.View().Identity());
    EXPECT_TRUE(Form.StatusLine->text().startsWith("100%"))
        << Form.StatusLine->text().toStdString();
}

// The same picture rectangle dragged at 25 %, 100 % and 300 % reads the same
// text from the same picture row; scrolling afterwards keeps the selection on
// the same picture pixels.
TEST_F(PictureViewTest, WhatIsReadIsThePictureNotTheScreen)
{
    Paste(LargePicture());
    const QPoint From(3180, 2640), To(3660, 2680);
    for (const double Zoom : {0.25, 1.0, 3.0}) {
        SCOPED_TRACE(Zoom);
        Form.ZoomAbout(Zoom, {0, 0});
        // Scrolled so that the rectangle's top-left corner is in view.
        Form.ScrollBarH->setValue(static_cast<int>(From.x() * Zoom) - 20);
        Form.ScrollBarV->setValue(static_cast<int>(From.y() * Zoom) - 20);
        ASSERT_DOUBLE_EQ(Form.View().Zoom, Zoom);
        DragOverPicture(From, To);
        EXPECT_EQ(Form.ImageSelect().Rect(), (TRect{From.x(), From.y(), To.x(), To.y()}));
        EXPECT_EQ(Result(), Digits);

        const TRect Selected = Form.ImageSelect().Rect();
        Form.ScrollBarH->setValue(Form.ScrollBarH->value() + 37);
        Form.ScrollBarV->setValue(Form.ScrollBarV->value() - 11);
        EXPECT_EQ(Form.ImageSelect().Rect(), Selected);
        EXPECT_EQ(Result(), Digits);
        Form.Edit1->setText("Edit1"); // so that the next zoom's reading shows
    }
}

TEST_F(PictureViewTest, CtrlWheelZoomsAboutThePointer)
{
    Paste(LargePicture());
    // In the middle of a picture larger than the area at every zoom tried.
    Form.ZoomToActualSize();
    Form.ScrollBarH->setValue(2000);
    Form.ScrollBarV->setValue(1500);
    const QPoint Pointer(250, 150);
    for (const int Direction : {+1, +1, +1, -1, -1, -1, -1}) {
        const double Before = Form.View().Zoom;
        const double X = (Pointer.x() + 0.5 + Form.View().ScrollX) / Before;
        const double Y = (Pointer.y() + 0.5 + Form.View().ScrollY) / Before;
        Wheel(Pointer, {0, 120 * Direction}, Qt::ControlModifier);
        EXPECT_EQ(Form.View().Zoom, SteppedZoom(Before, Direction));
        // The picture point under the pointer stays there, to the pixel of
        // the coarser view.
        const double Pixel = 1 / std::min(Before, Form.View().Zoom);
        EXPECT_NEAR(Form.View().PictureX(Pointer.x()), X, Pixel + 1);
        EXPECT_NEAR(Form.View().PictureY(Pointer.y()), Y, Pixel + 1);
    }
    // The wheel alone scrolls down, with Shift across.
    const int Top = Form.ScrollBarV->value(), Left = Form.ScrollBarH->value();
    Wheel(Pointer, {0, -120}, Qt::NoModifier);
    EXPECT_GT(Form.ScrollBarV->value(), Top);
    Wheel(Pointer, {0, -120}, Qt::ShiftModifier);
    EXPECT_GT(Form.ScrollBarH->value(), Left);
}

TEST_F(PictureViewTest, KeysZoomFitAndShowActualSize)
{
    Paste(LargePicture());
    const double Fitted = Form.View().Zoom;
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.RadioButton2->setFocus();
    QTest::keyClick(Form.RadioButton2, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(Form.View().Zoom, 1);
    EXPECT_TRUE(Form.ScrollBarH->isVisible());
    QTest::keyClick(Form.RadioButton2, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Form.View().Zoom, 1.5);
    QTest::keyClick(Form.RadioButton2, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Form.RadioButton2, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(Form.View().Zoom, 0.667, 1e-9);
    QTest::keyClick(Form.RadioButton2, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Form.View().Zoom, Fitted);
    EXPECT_FALSE(Form.ScrollBarH->isVisible());
}

// With 「補正」 ticked a picture brought in is read whole at once: the
// symbol is outlined in the view, brought into it, and its text shown; the
// next drag reads the selection again.
TEST_F(PictureViewTest, ThePictureIsReadWholeWithCorrectionTicked)
{
    Form.CheckBox1->setChecked(true);
    Paste(LargePicture());
    ASSERT_TRUE(Form.WholeRead());
    EXPECT_EQ(Result(), Digits);
    ASSERT_TRUE(Form.WholeRead()->Tolerant);
    const auto& Find = *Form.WholeRead()->Tolerant;
    EXPECT_GE(Find.Start, 3200);
    EXPECT_LE(Find.End, 3200 + 500);
    // Outlined in green where the view shows the symbol.
    const QImage Area = Shown();
    const int Left = Form.View().ViewX(Find.Start) - 2;
    ASSERT_TRUE(Area.rect().contains(Left, Form.View().ViewY(2650)));
    EXPECT_EQ(QColor(Area.pixel(Left, Form.View().ViewY(2650))), QColor(Qt::green));

    // A drag reads its selection: here the white above the symbol.
    Drag({10, 10}, {100, 20});
    EXPECT_FALSE(Form.WholeRead());
    EXPECT_NE(Result(), Digits);

    // Ticked again with a picture and a selection, the selection is read;
    // a new picture is read whole.
    Form.CheckBox1->setChecked(false);
    Form.CheckBox1->setChecked(true);
    EXPECT_FALSE(Form.WholeRead());
    Paste(LargePicture());
    EXPECT_TRUE(Form.WholeRead());
    EXPECT_EQ(Result(), Digits);

    // Unticked, nothing is read whole.
    Form.CheckBox1->setChecked(false);
    Paste(LargePicture());
    EXPECT_FALSE(Form.WholeRead());
}

// A whole picture's reading outlines every symbol it holds: a book's ISBN
// above its classification and price, and one beside it.
TEST_F(PictureViewTest, EverySymbolOfAPictureReadWholeIsOutlined)
{
    const auto Symbol = [](const QString& Twelve, const QString& Name) {
        return ZintPicture({"-b", "EANX", "-d", Twelve, "--notext", "--scale", ZintScale(2)}, Name);
    };
    QImage Picture(800, 500, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    QPainter Painter(&Picture);
    Painter.drawImage(40, 40, Symbol("978487234888", "view-isbn.bmp"));
    Painter.drawImage(40, 260, Symbol("192008104500", "view-price.bmp"));
    Painter.drawImage(420, 260, Symbol(Digits.left(12), "view-other.bmp"));
    Painter.end();
    Form.CheckBox1->setChecked(true);
    Paste(Picture);
    ASSERT_TRUE(Form.WholeRead());
    std::vector<QString> Texts;
    for (const auto& Found : Form.WholeRead()->Symbols)
        Texts.push_back(QString::fromStdString(Found.Text));
    EXPECT_EQ(Texts, (std::vector<QString>{"9784872348880", "1920081045006", Digits}))
        << "top to bottom, then left to right";
    EXPECT_EQ(Result(), "9784872348880") << "the first is the result";
    const QImage Area = Shown();
    for (const auto& Found : Form.WholeRead()->Symbols) {
        SCOPED_TRACE(Found.Text);
        const int X = Form.View().ViewX(Found.Find.Start) - 2;
        const int Y = Form.View().ViewY(Found.Find.Lines.front());
        ASSERT_TRUE(Area.rect().contains(X, Y));
        EXPECT_EQ(QColor(Area.pixel(X, Y)), QColor(Qt::green));
    }
}

// Every view pixel shows the picture pixel under it, white beyond the
// picture, at a zoom in, a zoom out and scrolled.
TEST_F(PictureViewTest, TheViewShowsThePicturesPixels)
{
    QImage Picture(600, 400, QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(X, Y, qRgb(X % 256, Y % 256, (X / 256) * 64 + (Y / 256) * 16));
    Paste(Picture);
    for (const auto& [Zoom, Scroll] :
         {std::pair{3.0, QPoint(0, 0)}, std::pair{3.0, QPoint(517, 203)},
          std::pair{0.5, QPoint(0, 0)}, std::pair{0.25, QPoint(0, 0)}}) {
        SCOPED_TRACE(Zoom);
        Form.ZoomAbout(Zoom, {0, 0});
        Form.ScrollBarH->setValue(Scroll.x());
        Form.ScrollBarV->setValue(Scroll.y());
        const TPictureView& View = Form.View();
        const QImage Area = Shown();
        int Wrong = 0;
        for (int Y = 0; Y < Area.height(); ++Y)
            for (int X = 0; X < Area.width(); ++X) {
                const int Column = View.PictureX(X), Row = View.PictureY(Y);
                const QRgb Expected = Picture.rect().contains(Column, Row)
                                          ? Picture.pixel(Column, Row)
                                          : qRgb(255, 255, 255);
                Wrong += (Area.pixel(X, Y) & 0xFFFFFF) != (Expected & 0xFFFFFF);
            }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST(PictureView, MapsBothWaysAndStepsThroughTheZooms)
{
    const TPictureView View{3, 10, 20};
    EXPECT_EQ(View.PictureX(View.ViewX(57)), 57);
    EXPECT_EQ(View.PictureY(View.ViewY(-4)), -4);
    EXPECT_EQ(View.PictureX(-11), -1) << "left of the picture's first column";
    EXPECT_TRUE(TPictureView{}.Identity());
    EXPECT_EQ(SteppedZoom(1, +1), 1.5);
    EXPECT_EQ(SteppedZoom(1, -1), 0.667);
    EXPECT_EQ(SteppedZoom(1.2, -1), 1);
    EXPECT_EQ(SteppedZoom(MaxZoom, +1), MaxZoom);
    EXPECT_EQ(SteppedZoom(MinZoom, -1), MinZoom);
    EXPECT_EQ(FittingZoom(4000, 3000, 400, 300), 0.1);
    EXPECT_EQ(FittingZoom(10, 10, 4000, 4000), MaxZoom);
    EXPECT_EQ(FittingZoom(0, 10, 400, 300), 1);
}

} // namespace
