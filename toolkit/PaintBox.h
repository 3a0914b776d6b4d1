#pragma once

#include "toolkit/Events.h"

#include <QWidget>

class QPainter;
class TBitmap;

// A widget that leaves its painting and its mouse to handlers in its slots.
// It reports a press of any button, the second press of a double click
// included, as OnMouseDown; every move, with or without a button held, as
// OnMouseMove; a release as OnMouseUp; coordinates in its own pixels. While
// OnPaint runs, Canvas() is the painter of the widget's surface.
class TPaintBox : public QWidget {
  public:
    explicit TPaintBox(QWidget* Parent = nullptr);

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnPaint;

    // An opaque paint box covers every pixel when it paints, so nothing behind
    // it is drawn first.
    void SetOpaque(bool Opaque) { setAttribute(Qt::WA_OpaquePaintEvent, Opaque); }
    bool Opaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }

    // Paints at once: OnPaint has run when this returns, if the widget is shown.
    void Repaint() { repaint(); }

    // The painter of the current paint event; null outside OnPaint.
    QPainter* Canvas() const { return FCanvas; }

  protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

  private:
    void ReportButton(const TMouseEvent& Handler, QMouseEvent* Event, bool DoubleClick);

    QPainter* FCanvas = nullptr;
};

// Copies Width x Height pixels of Source from (SourceX, SourceY) onto Target at
// (X, Y), as the Windows BitBlt with SRCCOPY does.
void BitBlt(QPainter& Target, std::int32_t X, std::int32_t Y, std::int32_t Width,
            std::int32_t Height, const TBitmap& Source, std::int32_t SourceX, std::int32_t SourceY);
