#pragma once

#include "base/Types.h"
#include "toolkit/Events.h"
#include "ui/PictureView.h"

#include <cstdint>

class TCanvas;
class TPaintBox;

// A rubber-band selection on a paint box. The tool takes over the paint box's
// three mouse slots, calling the handlers it found there first, with the same
// arguments, and puts them back when it is destroyed. A press of any button
// starts a drag; every move during the drag and its release set the normalised
// rectangle of the start point and the pointer and repaint the paint box at
// once. The rectangle is not clipped to the paint box and is (-1, -1, -1, -1)
// before the first press. With a view set, the rectangle is in the picture's
// pixels: the pointer is mapped through the view, so that the rectangle keeps
// its place in the picture whatever the view does later.
//
// The paint box must outlive the tool. Several tools on one paint box must be
// destroyed in the reverse order of their creation.
class TImageSelect {
  public:
    explicit TImageSelect(TPaintBox* PaintBox);
    virtual ~TImageSelect();
    TImageSelect(const TImageSelect&) = delete;
    TImageSelect& operator=(const TImageSelect&) = delete;

    void MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                   std::int32_t Y);
    void MouseMove(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);
    void MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                 std::int32_t Y);

    const TRect& Rect() const { return FRect; }
    bool Selecting() const { return FSelecting; }

    // The row through the vertical middle of the rectangle, Top + (Bottom - Top) / 2
    // rounded toward zero; EIntOverflow when that leaves the 32-bit range.
    std::int32_t CenterY() const;

    // Draws the rectangle as a dotted frame in the canvas's pen colour and the
    // middle row as a solid red line over columns Left to Right - 1, mapped
    // through the view: one pixel wide at any zoom, the line through the
    // middle of its row. Leaves the canvas with a solid black pen and a solid
    // brush.
    void DrawSelection(TCanvas& Canvas) const;

    // The view the pointer is mapped through; null (the default) for none.
    // The view must outlive the tool, or be unset first.
    void SetView(const TPictureView* View) { FView = View; }

  private:
    void SetRectToPointer(std::int32_t X, std::int32_t Y);
    TPoint InPicture(std::int32_t X, std::int32_t Y) const;

    TPaintBox* FPaintBox;
    const TPictureView* FView = nullptr;
    bool FSelecting = false;
    TRect FRect{-1, -1, -1, -1};
    TPoint FStartPoint{-1, -1};
    TMouseEvent FOldMouseDown;
    TMouseMoveEvent FOldMouseMove;
    TMouseEvent FOldMouseUp;
};
