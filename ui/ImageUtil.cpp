#include "ui/ImageUtil.h"

#include "reading/ReadSelection.h"
#include "toolkit/Graphics.h"
#include "toolkit/PaintBox.h"

#include <algorithm>

TImageSelect::TImageSelect(TPaintBox* PaintBox)
    : FPaintBox(PaintBox), FOldMouseDown(PaintBox->OnMouseDown),
      FOldMouseMove(PaintBox->OnMouseMove), FOldMouseUp(PaintBox->OnMouseUp)
{
    FPaintBox->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift,
                                    std::int32_t X,
                                    std::int32_t Y) { MouseDown(Sender, Button, Shift, X, Y); };
    FPaintBox->OnMouseMove = [this](TObject* Sender, TShiftState Shift, std::int32_t X,
                                    std::int32_t Y) { MouseMove(Sender, Shift, X, Y); };
    FPaintBox->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift,
                                  std::int32_t X,
                                  std::int32_t Y) { MouseUp(Sender, Button, Shift, X, Y); };
}

TImageSelect::~TImageSelect()
{
    FPaintBox->OnMouseDown = FOldMouseDown;
    FPaintBox->OnMouseMove = FOldMouseMove;
    FPaintBox->OnMouseUp = FOldMouseUp;
    FPaintBox = nullptr;
}

void TImageSelect::MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                             std::int32_t X, std::int32_t Y)
{
    if (FOldMouseDown)
        FOldMouseDown(Sender, Button, Shift, X, Y);
    FStartPoint = InPicture(X, Y);
    FRect = {FStartPoint.X, FStartPoint.Y, FStartPoint.X, FStartPoint.Y};
    FSelecting = true;
}

void TImageSelect::MouseMove(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)
{
    if (FOldMouseMove)
        FOldMouseMove(Sender, Shift, X, Y);
    if (!FSelecting)
        return;
    SetRectToPointer(X, Y);
    FPaintBox->Repaint();
}

void TImageSelect::MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                           std::int32_t Y)
{
    if (FOldMouseUp)
        FOldMouseUp(Sender, Button, Shift, X, Y);
    if (!FSelecting)
        return;
    FSelecting = false;
    SetRectToPointer(X, Y);
    FPaintBox->Repaint();
}

TPoint TImageSelect::InPicture(std::int32_t X, std::int32_t Y) const
{
    if (!FView)
        return {X, Y};
    return {FView->PictureX(X), FView->PictureY(Y)};
}

void TImageSelect::SetRectToPointer(std::int32_t ViewX, std::int32_t ViewY)
{
    const auto [X, Y] = InPicture(ViewX, ViewY);
    FRect = {std::min(FStartPoint.X, X), std::min(FStartPoint.Y, Y), std::max(FStartPoint.X, X),
             std::max(FStartPoint.Y, Y)};
}

std::int32_t TImageSelect::CenterY() const
{
    return MiddleRow(FRect);
}

void TImageSelect::DrawSelection(TCanvas& Canvas) const
{
    const TPictureView Unscaled;
    const TPictureView& View = FView ? *FView : Unscaled;
    Canvas.Brush.Style = TBrushStyle::bsClear;
    Canvas.Pen.Style = TPenStyle::psDot;
    Canvas.Rectangle(View.ViewX(FRect.Left), View.ViewY(FRect.Top), View.ViewX(FRect.Right),
                     View.ViewY(FRect.Bottom));
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Color = clRed;
    // Through the middle of the row's band of view rows.
    const std::int32_t Line = View.ViewY(CenterY()) + static_cast<std::int32_t>(View.Zoom / 2);
    Canvas.MoveTo(View.ViewX(FRect.Left), Line);
    Canvas.LineTo(View.ViewX(FRect.Right), Line);
    Canvas.Pen.Color = clBlack;
    Canvas.Brush.Style = TBrushStyle::bsSolid;
}
