/*
 * Draws skin pictures in units. A picture is transparent at scale pixels per unit, and a painter
 * on it is scaled so that callers draw in units; grids and rounded boxes are built on that.
 */
#include "Canvas.h"

#include <QPainter>
#include <QPainterPath>

namespace skin {

QImage NewPicture(QSize size, int scale) {
    // A 14 by 14 unit size at scale 2 gives 28 by 28 pixels.
    QImage picture(size * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    return picture;
}

void Begin(QPainter& painter, int scale) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
}

QImage PaintCells(QSize cell, int rows, int columns, int scale,
                  const std::function<void(QPainter&, int)>& paint) {
    QImage picture = NewPicture(QSize(cell.width() * columns, cell.height() * rows), scale);
    QPainter painter(&picture);
    Begin(painter, scale);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // save and restore keep each cell's translation and clip out of the next one. With 3
            // columns, row 1, column 2 is index 5.
            painter.save();
            painter.translate(column * cell.width(), row * cell.height());
            painter.setClipRect(QRect(QPoint(0, 0), cell));
            paint(painter, row * columns + column);
            painter.restore();
        }
    }
    return picture;
}

void Box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
         const QColor& border) {
    painter.save();
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.fillPath(path, fill);
    }
    if (border.alpha() > 0) {
        // A one-unit line centred half a unit inside the edge covers whole pixels.
        const QRectF line = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(border, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Taking half a unit off the radius keeps the inset line's corners in line with the
        // fill's; a radius below 0.5 becomes 0.
        painter.drawRoundedRect(line, std::max(0.0, radius - 0.5), std::max(0.0, radius - 0.5));
    }
    painter.restore();
}

}  // namespace skin
