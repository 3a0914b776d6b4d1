/*
 * Draws on 24-bit bitmaps by writing their bytes directly. Filling and copying clip their range
 * once and then work on whole rows, while outlines and lines go point by point through PenPixel to
 * SetPixel, which drops points outside the bitmap. Both ways reach the pixels through ScanLine,
 * which checks the row first. A bitmap contains its canvas and the canvas refers back to it, so
 * copying has to leave that reference alone.
 */
#include "toolkit/Graphics.h"

#include "pictures/qt/OnWhite.h"

#include "base/Checked.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Offsets within a row are counted in pixels of this size, but rows are reached through ScanLine
// because QImage pads each to a multiple of four bytes: 5 pixels take 15 bytes in a row of 16.
constexpr std::int32_t BytesPerPixel = 3;

// Pictures with transparency are shown on white, the colour of the picture area.
} // namespace

// ---------------------------------------------------------------- TCanvas

void TCanvas::SetPixel(std::int32_t X, std::int32_t Y, const TColor& Color)
{
    if (X < 0 || Y < 0 || X >= FBitmap.Width() || Y >= FBitmap.Height())
        return;
    std::uint8_t* Pixel = FBitmap.ScanLine(Y) + BytesPerPixel * X;
    Pixel[0] = static_cast<std::uint8_t>(Color.blue());
    Pixel[1] = static_cast<std::uint8_t>(Color.green());
    Pixel[2] = static_cast<std::uint8_t>(Color.red());
}

// The dots follow the parity of X + Y, not the distance from the line's start, so overlapping
// dotted lines agree: (3, 3) is marked and (2, 3) is a gap.
void TCanvas::PenPixel(std::int32_t X, std::int32_t Y)
{
    const bool Gap = Pen.Style == TPenStyle::psDot && ((X + Y) & 1) != 0;
    if (!Gap)
        SetPixel(X, Y, Pen.Color);
    else if (Brush.Style == TBrushStyle::bsSolid)
        SetPixel(X, Y, clWhite);
}

void TCanvas::Fill(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
                   const TColor& Color)
{
    // After clipping, an empty bitmap or a range wholly outside leaves nothing and returns before
    // ScanLine could raise.
    Left = std::max(Left, 0);
    Top = std::max(Top, 0);
    Right = std::min(Right, FBitmap.Width());
    Bottom = std::min(Bottom, FBitmap.Height());
    if (Left >= Right || Top >= Bottom)
        return;
    const std::size_t Bytes = static_cast<std::size_t>(Right - Left) * BytesPerPixel;
    std::uint8_t* First = FBitmap.ScanLine(Top) + BytesPerPixel * Left;
    // A grey has three equal bytes, so one memset fills the row; other colours are set pixel by
    // pixel in the first row only.
    if (Color.red() == Color.green() && Color.green() == Color.blue()) {
        std::memset(First, Color.red(), Bytes);
    } else {
        for (std::int32_t X = Left; X < Right; ++X)
            SetPixel(X, Top, Color);
    }
    // First stays valid here: the first ScanLine call already detached the image from any copy
    // sharing its pixels.
    for (std::int32_t Y = Top + 1; Y < Bottom; ++Y)
        std::memcpy(FBitmap.ScanLine(Y) + BytesPerPixel * Left, First, Bytes);
}

// Brush.Style is not consulted, so a clear brush fills too.
void TCanvas::FillRect(const TRect& Rect)
{
    Fill(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom, Brush.Color);
}

void TCanvas::Draw(std::int32_t X, std::int32_t Y, const TBitmap& Source)
{
    const std::int32_t Left = std::max(X, 0);
    const std::int32_t Top = std::max(Y, 0);
    // The sums are made in 64 bits so that a large X or Y cannot overflow. With X = -3, a source
    // 10 wide and a bitmap 5 wide, Left is 0 and Right is 5, and each row copies 5 pixels from
    // source column 3.
    const std::int64_t Right =
        std::min<std::int64_t>(std::int64_t{X} + Source.Width(), FBitmap.Width());
    const std::int64_t Bottom =
        std::min<std::int64_t>(std::int64_t{Y} + Source.Height(), FBitmap.Height());
    if (Left >= Right || Top >= Bottom)
        return;
    const std::size_t Bytes = static_cast<std::size_t>(Right - Left) * BytesPerPixel;
    for (std::int32_t Row = Top; Row < Bottom; ++Row)
        std::memcpy(FBitmap.ScanLine(Row) + BytesPerPixel * Left,
                    Source.ScanLine(Row - Y) + BytesPerPixel * (Left - X), Bytes);
}

void TCanvas::Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right,
                        std::int32_t Bottom)
{
    if (Right <= Left || Bottom <= Top)
        return;
    // With Left 2 and Right 6 the outline takes columns 2 and 5 and the inside 3 and 4; a
    // rectangle two pixels wide has no inside, and Fill returns.
    if (Brush.Style == TBrushStyle::bsSolid)
        Fill(Left + 1, Top + 1, Right - 1, Bottom - 1, Brush.Color);
    // Only the part of the outline inside the bitmap is walked.
    const std::int32_t FromX = std::max(Left, 0), ToX = std::min(Right, FBitmap.Width());
    const std::int32_t FromY = std::max(Top, 0), ToY = std::min(Bottom, FBitmap.Height());
    for (std::int32_t X = FromX; X < ToX; ++X) {
        PenPixel(X, Top);
        PenPixel(X, Bottom - 1);
    }
    for (std::int32_t Y = FromY; Y < ToY; ++Y) {
        PenPixel(Left, Y);
        PenPixel(Right - 1, Y);
    }
}

void TCanvas::MoveTo(std::int32_t X, std::int32_t Y)
{
    FPenPos = {X, Y};
}

void TCanvas::LineTo(std::int32_t X, std::int32_t Y)
{
    const TPoint From = FPenPos;
    // The pen moves before anything is drawn, so a line outside the bitmap still sets the start of
    // the next one.
    FPenPos = {X, Y};
    if (From.Y == Y) {
        // Horizontal, as the selection's middle line: walk only the visible part.
        if (Y < 0 || Y >= FBitmap.Height())
            return;
        const std::int32_t Step = X >= From.X ? 1 : -1;
        for (std::int32_t Column = From.X; Column != X; Column += Step)
            if (Column >= 0 && Column < FBitmap.Width())
                PenPixel(Column, Y);
        return;
    }
    // Bresenham's line from From towards (X, Y), the end point excluded.
    const std::int64_t Dx = std::llabs(std::int64_t{X} - From.X);
    const std::int64_t Dy = -std::llabs(std::int64_t{Y} - From.Y);
    const std::int32_t Sx = From.X < X ? 1 : -1, Sy = From.Y < Y ? 1 : -1;
    std::int64_t Error = Dx + Dy;
    for (std::int32_t Px = From.X, Py = From.Y; Px != X || Py != Y;) {
        PenPixel(Px, Py);
        // Both tests use the error from before the step, so one pass can move diagonally. From (0,
        // 0) to (3, 1), Error starts at 2 and the points drawn are (0, 0), (1, 0) and (2, 1).
        const std::int64_t Twice = 2 * Error;
        if (Twice >= Dy) {
            Error += Dy;
            Px += Sx;
        }
        if (Twice <= Dx) {
            Error += Dx;
            Py += Sy;
        }
    }
}

// ---------------------------------------------------------------- TBitmap

TBitmap::TBitmap(const QImage& Picture) : FImage(OnWhite(Picture)), FCanvas(*this) {}

// The new canvas is bound to this bitmap and starts with default pen and brush. The pixels are
// shared by QImage until one side writes.
TBitmap::TBitmap(const TBitmap& Other) : FImage(Other.FImage), FCanvas(*this) {}

// Only the image is taken over; the canvas keeps its pen, brush and position.
TBitmap& TBitmap::operator=(const TBitmap& Other)
{
    FImage = Other.FImage;
    return *this;
}

void TBitmap::SetSize(std::int32_t Width, std::int32_t Height)
{
    if (Width <= 0 || Height <= 0) {
        FImage = QImage();
        return;
    }
    if (Width == this->Width() && Height == this->Height())
        return;
    FImage = QImage(Width, Height, QImage::Format_BGR888);
    // QImage reports a failed allocation by being null; the old pixels are gone by then, so the
    // bitmap is empty when this raises.
    if (FImage.isNull())
        throw Exception("Out of memory: cannot make a bitmap of " + std::to_string(Width) + " x " +
                        std::to_string(Height) + " pixels");
}

std::uint8_t* TBitmap::ScanLine(std::int32_t Row)
{
    Checked::Index(Row, static_cast<std::size_t>(Height()));
    return FImage.scanLine(Row);
}

// Reading through constScanLine does not detach, so a shared image stays shared.
const std::uint8_t* TBitmap::ScanLine(std::int32_t Row) const
{
    Checked::Index(Row, static_cast<std::size_t>(Height()));
    return FImage.constScanLine(Row);
}
