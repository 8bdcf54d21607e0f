/*
 * Builds Catalogue::Paint values, each a function that paints a picture at a given scale, from
 * drawing callbacks, art, state strips, check boxes and a placeholder. The GlyphBook is captured
 * by reference, so it must outlive every Paint made from it.
 */
#include "Catalogue.h"

#include <QPainter>

#include "Canvas.h"
#include "GlyphBook.h"
#include "Palette.h"

namespace skin {

Catalogue::Paint Drawn(QSize size, std::function<void(QPainter&)> paint) {
    return [size, paint = std::move(paint)](int scale) {
        QImage picture = NewPicture(size, scale);
        QPainter p(&picture);
        Begin(p, scale);
        paint(p);
        return picture;
    };
}

Catalogue::Paint Art(const GlyphBook& glyphs, const QString& path, QSize size) {
    return Drawn(size, [&glyphs, path, size](QPainter& p) {
        glyphs.drawArt(p, path, QRectF(QPointF(0, 0), size));
    });
}

Catalogue::Paint Strip(QSize cell, int rows, std::function<void(QPainter&, State)> paint) {
    return [cell, rows, paint = std::move(paint)](int scale) {
        return StateStrip(cell, rows, scale, paint);
    };
}

Catalogue::Paint Checks(const GlyphBook& glyphs, int rows, int columns) {
    return [&glyphs, rows, columns](int scale) {
        // Each look index selects one 14 by 14 cell, in row-major order.
        return PaintCells({14, 14}, rows, columns, scale,
                          [&](QPainter& p, int look) { CheckBox(p, look, glyphs); });
    };
}

Catalogue::Paint Placeholder(const GlyphBook& glyphs) {
    return Drawn({128, 72}, [&glyphs](QPainter& p) {
        p.fillRect(QRect(0, 0, 128, 72), palette::kPlaceholder);
        // The 28-unit glyph is centred: (128 - 28) / 2 = 50 and (72 - 28) / 2 = 22.
        glyphs.draw(p, "film-28", QRectF(50, 22, 28, 28), palette::kPlaceholderGlyph);
    });
}

}  // namespace skin
