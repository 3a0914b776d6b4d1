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
    FStartPoint = {X, Y};
    FRect = {X, Y, X, Y};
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

void TImageSelect::SetRectToPointer(std::int32_t X, std::int32_t Y)
{
    FRect = {std::min(FStartPoint.X, X), std::min(FStartPoint.Y, Y), std::max(FStartPoint.X, X),
             std::max(FStartPoint.Y, Y)};
}

std::int32_t TImageSelect::CenterY() const
{
    return MiddleRow(FRect);
}

void TImageSelect::DrawSelection(TCanvas& Canvas) const
{
    Canvas.Brush.Style = TBrushStyle::bsClear;
    Canvas.Pen.Style = TPenStyle::psDot;
    Canvas.Rectangle(FRect.Left, FRect.Top, FRect.Right, FRect.Bottom);
    Canvas.Pen.Style = TPenStyle::psSolid;
    Canvas.Pen.Color = clRed;
    Canvas.MoveTo(FRect.Left, CenterY());
    Canvas.LineTo(FRect.Right, CenterY());
    Canvas.Pen.Color = clBlack;
    Canvas.Brush.Style = TBrushStyle::bsSolid;
}
