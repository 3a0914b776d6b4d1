#include "toolkit/PaintBox.h"

#include "toolkit/Graphics.h"

#include <QMouseEvent>
#include <QPainter>

#include <optional>

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool DoubleClick)
{
    TShiftState Shift;
    if (Modifiers & Qt::ShiftModifier)
        Shift.Include(TShiftState::ssShift);
    if (Modifiers & Qt::AltModifier)
        Shift.Include(TShiftState::ssAlt);
    if (Modifiers & Qt::ControlModifier)
        Shift.Include(TShiftState::ssCtrl);
    if (Buttons & Qt::LeftButton)
        Shift.Include(TShiftState::ssLeft);
    if (Buttons & Qt::RightButton)
        Shift.Include(TShiftState::ssRight);
    if (Buttons & Qt::MiddleButton)
        Shift.Include(TShiftState::ssMiddle);
    if (DoubleClick)
        Shift.Include(TShiftState::ssDouble);
    return Shift;
}

std::optional<TMouseButton> ButtonOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::LeftButton:
        return TMouseButton::mbLeft;
    case Qt::RightButton:
        return TMouseButton::mbRight;
    case Qt::MiddleButton:
        return TMouseButton::mbMiddle;
    default:
        return std::nullopt;
    }
}

TPoint PositionOf(const QMouseEvent* Event)
{
    const QPoint Position = Event->position().toPoint();
    return {Position.x(), Position.y()};
}

} // namespace

TPaintBox::TPaintBox(QWidget* Parent) : QWidget(Parent)
{
    // Moves without a held button are reported too, as the selection tool
    // expects while a drag whose release went elsewhere is still open.
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter Painter(this);
    FCanvas = &Painter;
    struct TResetCanvas {
        QPainter*& Canvas;
        ~TResetCanvas() { Canvas = nullptr; }
    } Reset{FCanvas};
    OnPaint(this);
}

void TPaintBox::ReportButton(const TMouseEvent& Handler, QMouseEvent* Event, bool DoubleClick)
{
    const auto Button = ButtonOf(Event->button());
    if (!Handler || !Button)
        return;
    const TPoint At = PositionOf(Event);
    Handler(this, *Button, ShiftOf(Event->modifiers(), Event->buttons(), DoubleClick), At.X, At.Y);
}

void TPaintBox::mousePressEvent(QMouseEvent* Event)
{
    ReportButton(OnMouseDown, Event, false);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* Event)
{
    ReportButton(OnMouseDown, Event, true);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* Event)
{
    ReportButton(OnMouseUp, Event, false);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* Event)
{
    if (!OnMouseMove)
        return;
    const TPoint At = PositionOf(Event);
    OnMouseMove(this, ShiftOf(Event->modifiers(), Event->buttons(), false), At.X, At.Y);
}

void BitBlt(QPainter& Target, std::int32_t X, std::int32_t Y, std::int32_t Width,
            std::int32_t Height, const TBitmap& Source, std::int32_t SourceX, std::int32_t SourceY)
{
    Target.drawImage(QPoint(X, Y), Source.Image(), QRect(SourceX, SourceY, Width, Height));
}
