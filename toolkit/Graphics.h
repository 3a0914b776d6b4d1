#pragma once

#include "base/Types.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <cstdint>

using TColor = QColor;

inline const TColor clWhite{255, 255, 255};
inline const TColor clBlack{0, 0, 0};
inline const TColor clRed{255, 0, 0};
inline const TColor clLime{0, 255, 0};

enum class TBrushStyle { bsSolid, bsClear };
enum class TPenStyle { psSolid, psDot };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

// A one-pixel pen.
struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
};

class TBitmap;

// Draws on a 24-bit bitmap with the Windows drawing rules that the selection
// overlay relies on: Rectangle leaves out the right and bottom edges and LineTo
// leaves out its end point. A dotted pen marks every other pixel; with a clear
// brush its gaps leave what lies beneath, with a solid brush they are painted
// white, the background colour. Everything is clipped to the bitmap.
class TCanvas {
  public:
    explicit TCanvas(TBitmap& Bitmap) : FBitmap(Bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    QFont Font; // kept for callers that set it; nothing here draws text

    // Fills Rect, right and bottom edges excluded, with the brush colour.
    void FillRect(const TRect& Rect);
    // Copies Source with its top-left corner at (X, Y), unscaled.
    void Draw(std::int32_t X, std::int32_t Y, const TBitmap& Source);
    // Outlines the rectangle with the pen on columns Left and Right - 1 and rows
    // Top and Bottom - 1, and fills its inside with a solid brush.
    void Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    void MoveTo(std::int32_t X, std::int32_t Y);
    // Draws from the pen position to (X, Y), that point left out, and moves there.
    void LineTo(std::int32_t X, std::int32_t Y);

    TPoint PenPos() const { return FPenPos; }

  private:
    void SetPixel(std::int32_t X, std::int32_t Y, const TColor& Color);
    void PenPixel(std::int32_t X, std::int32_t Y);
    void Fill(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom,
              const TColor& Color);

    TBitmap& FBitmap;
    TPoint FPenPos;
};

// A picture of 24 bits per pixel, each row the bytes blue, green, red from the
// left, rows counted from the top. An empty bitmap has no pixels and draws nothing.
class TBitmap {
  public:
    TBitmap() : FCanvas(*this) {}
    // Takes a copy of Picture, converted to the 24-bit layout once, here.
    explicit TBitmap(const QImage& Picture);
    TBitmap(const TBitmap& Other);
    TBitmap& operator=(const TBitmap& Other);

    std::int32_t Width() const { return FImage.width(); }
    std::int32_t Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // Resizes; the contents are then undefined. Keeps its pixels, and allocates
    // nothing, when the size does not change.
    void SetSize(std::int32_t Width, std::int32_t Height);

    // The address of row Row; ERangeError when the row lies outside the bitmap.
    std::uint8_t* ScanLine(std::int32_t Row);
    const std::uint8_t* ScanLine(std::int32_t Row) const;

    TCanvas& Canvas() { return FCanvas; }
    const QImage& Image() const { return FImage; }

  private:
    QImage FImage;
    TCanvas FCanvas;
};
