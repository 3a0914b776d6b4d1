#include "toolkit/PaintBox.h"

#include "toolkit/Graphics.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <optional>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Which shift each key modifier and each held mouse button stands for.
constexpr std::pair<Qt::KeyboardModifier, TShiftState::TShift> KeyShifts[] = {
    {Qt::ShiftModifier, TShiftState::ssShift},
    {Qt::AltModifier, TShiftState::ssAlt},
    {Qt::ControlModifier, TShiftState::ssCtrl},
};
constexpr std::pair<Qt::MouseButton, TShiftState::TShift> ButtonShifts[] = {
    {Qt::LeftButton, TShiftState::ssLeft},
    {Qt::RightButton, TShiftState::ssRight},
    {Qt::MiddleButton, TShiftState::ssMiddle},
};

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool DoubleClick)
{
    TShiftState Shift;
    for (const auto& [Key, KeyShift] : KeyShifts)
        if (Modifiers & Key)
            Shift.Include(KeyShift);
    for (const auto& [Button, ButtonShift] : ButtonShifts)
        if (Buttons & Button)
            Shift.Include(ButtonShift);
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
    case Qt::BackButton:
        return TMouseButton::mbExtra1;
    case Qt::ForwardButton:
        return TMouseButton::mbExtra2;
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

namespace {

// 24-bit blue-green-red pixels to the 32-bit layout that screens take, whose
// bytes are blue, green, red and an opaque alpha.
void ToScreenPixelsScalar(const std::uint8_t* From, std::uint32_t* To, std::int32_t Count)
{
    for (std::int32_t I = 0; I < Count; ++I)
        To[I] = 0xFF000000u | std::uint32_t{From[3 * I + 2]} << 16 |
                std::uint32_t{From[3 * I + 1]} << 8 | From[3 * I];
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels a step: in each 128-bit lane one byte shuffle spreads 12 bytes
// over 16, and the alpha is set. Each lane loads 16 bytes, so the last pixels
// go the scalar way.
__attribute__((target("avx2"))) void ToScreenPixelsAvx2(const std::uint8_t* From, std::uint32_t* To,
                                                        std::int32_t Count)
{
    const __m256i Spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                            1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i Opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t I = 0;
    for (; I + 10 <= Count; I += 8) {
        const __m256i Pixels =
            _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(From + 3 * I + 12),
                                reinterpret_cast<const __m128i*>(From + 3 * I));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(To + I),
                            _mm256_or_si256(_mm256_shuffle_epi8(Pixels, Spread), Opaque));
    }
    ToScreenPixelsScalar(From + 3 * I, To + I, Count - I);
}
#endif

void ToScreenPixels(const std::uint8_t* From, std::uint32_t* To, std::int32_t Count)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool HasAvx2 = __builtin_cpu_supports("avx2");
    if (HasAvx2)
        return ToScreenPixelsAvx2(From, To, Count);
#endif
    ToScreenPixelsScalar(From, To, Count);
}

// Converts the pixels straight into a raster surface when the painter draws on
// one without scaling: a frame then costs one pass instead of a conversion
// through a temporary image and a blend. Returns false where that cannot be.
bool CopyToRasterSurface(QPainter& Target, QPoint At, const TBitmap& Source, const QRect& Area)
{
    QPaintEngine* Engine = Target.paintEngine();
    if (!Engine || !Engine->paintDevice() || Engine->paintDevice()->devType() != QInternal::Image)
        return false;
    auto* Surface = static_cast<QImage*>(Engine->paintDevice());
    const QTransform& ToDevice = Target.deviceTransform();
    const bool Plain = ToDevice.type() <= QTransform::TxTranslate &&
                       Surface->devicePixelRatio() == 1.0 && !Target.hasClipping() &&
                       Target.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       Target.opacity() == 1.0;
    const QImage::Format Format = Surface->format();
    if (!Plain || (Format != QImage::Format_RGB32 && Format != QImage::Format_ARGB32 &&
                   Format != QImage::Format_ARGB32_Premultiplied))
        return false;
    const QPoint Origin = ToDevice.map(At) - Area.topLeft(); // device position of source (0, 0)
    QRegion Visible = QRegion(Area.translated(Origin)) & QRegion(Surface->rect());
    if (const QRegion System = Engine->systemClip(); !System.isEmpty())
        Visible &= System;
    for (const QRect& Part : Visible) {
        for (int Row = Part.top(); Row <= Part.bottom(); ++Row)
            ToScreenPixels(Source.ScanLine(Row - Origin.y()) + 3 * (Part.left() - Origin.x()),
                           reinterpret_cast<std::uint32_t*>(Surface->scanLine(Row)) + Part.left(),
                           Part.width());
    }
    return true;
}

} // namespace

void BitBlt(QPainter& Target, std::int32_t X, std::int32_t Y, std::int32_t Width,
            std::int32_t Height, const TBitmap& Source, std::int32_t SourceX, std::int32_t SourceY)
{
    const QRect Area = QRect(SourceX, SourceY, Width, Height) & Source.Image().rect();
    if (Area.isEmpty())
        return;
    const QPoint At(X + Area.left() - SourceX, Y + Area.top() - SourceY);
    if (!CopyToRasterSurface(Target, At, Source, Area))
        Target.drawImage(At, Source.Image(), Area);
}
