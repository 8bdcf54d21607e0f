#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <functional>

class QPainter;

namespace skin {

// A transparent picture of `size` units at `scale` pixels per unit.
QImage NewPicture(QSize size, int scale);

// Antialiased drawing in picture units.
void Begin(QPainter& painter, int scale);

// A grid of `rows` x `columns` cells of `cell` units; `paint` draws cell
// `index` (row-major) in cell coordinates, clipped to the cell.
QImage PaintCells(QSize cell, int rows, int columns, int scale,
                  const std::function<void(QPainter&, int index)>& paint);

// A rounded box on the pixel grid: `fill` inside, a one-unit `border` just
// inside `rect` (either may be transparent).
void Box(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
         const QColor& border);

}  // namespace skin
