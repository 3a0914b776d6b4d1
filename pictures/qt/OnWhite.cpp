/*
 * Flattens pictures to opaque 24-bit pixels, painting only those with alpha.
 */
#include "pictures/qt/OnWhite.h"

#include <QPainter>

QImage OnWhite(const QImage& Picture)
{
    if (!Picture.hasAlphaChannel())
        return Picture.convertToFormat(QImage::Format_BGR888);
    QImage Composed(Picture.size(), QImage::Format_BGR888);
    // A new QImage's pixels are uninitialized, so blending needs this first.
    Composed.fill(Qt::white);
    QPainter Painter(&Composed);
    Painter.drawImage(0, 0, Picture);
    return Composed;
}
