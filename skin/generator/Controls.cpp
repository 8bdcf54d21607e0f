/*
 * Draws each control family in each state, one cell at a time at the painter's origin, with
 * colours from the palette and glyphs tinted through GlyphBook. StateStrip turns a cell painter
 * into a strip image: PaintCells passes it each row index, and StateOfRow maps that index to a
 * State. The look tables are indexed by the State enum's value, so their order must follow the
 * enum's order.
 */
#include "Controls.h"

#include <QPainter>

#include "Canvas.h"
#include "GlyphBook.h"
#include "Palette.h"

namespace skin {

using namespace palette;

// Rows repeat every four, so row 5 is Hover and row 6 is Pressed.
State StateOfRow(int row) {
    static const State kRows[] = {State::Normal, State::Hover, State::Pressed, State::Disabled};
    return kRows[row % 4];
}

QImage StateStrip(QSize cell, int rows, int scale,
                  const std::function<void(QPainter&, State)>& paint) {
    // One column; the row index from PaintCells becomes a State before `paint` sees it.
    return PaintCells(cell, rows, 1, scale,
                      [&](QPainter& p, int row) { paint(p, StateOfRow(row)); });
}

void LightButton(QPainter& p, QSize size, State state, const GlyphBook& glyphs,
                 const QString& glyph, const QRectF& glyphBox) {
    struct Look {
        QColor fill, border, glyph;
    };
    // Indexed by static_cast<int>(state), so the rows stay in State's order: Normal, Hover,
    // Pressed, Disabled.
    static const Look kLooks[] = {
        {kWhite, kBorder, kText},
        {kAccentTint, kAccent, kAccent},
        {kAccentWash, kAccentDark, kAccentDark},
        {kHeader, kBorderFaint, kMuted},
    };
    const Look& look = kLooks[static_cast<int>(state)];
    Box(p, QRectF(QPointF(0, 0), size), 4, look.fill, look.border);
    // An empty glyph name gives a plain box, as the glyph-less strips of other files use.
    if (!glyph.isEmpty()) glyphs.draw(p, glyph, glyphBox, look.glyph);
}

void RailItem(QPainter& p, QSize size, State state, const GlyphBook& glyphs, const QString& glyph) {
    const QRectF cell(QPointF(0, 0), size);
    QColor tint = kRailText;
    switch (state) {
        case State::Normal:
            break;
        case State::Hover:
            // Normal and Disabled paint no fill, so the rail's own background shows through.
            p.fillRect(cell, kRailHover);
            tint = kWhite;
            break;
        case State::Pressed:
            p.fillRect(cell, kRailChecked);
            // A three-unit accent bar down the cell's left edge marks the checked item.
            p.fillRect(QRectF(0, 0, 3, size.height()), kAccent);
            tint = kAccent;
            break;
        case State::Disabled:
            tint = kRailDim;
            break;
    }
    // Centres the 24-unit glyph vertically: a 48-high cell gives top 12. Integer division rounds
    // an odd height down.
    const qreal top = (size.height() - 24) / 2;
    glyphs.draw(p, glyph, QRectF(34, top, 24, 24), tint);
}

void GlyphButton(QPainter& p, QSize size, State state, const GlyphBook& glyphs,
                 const QString& glyph, const QRectF& glyphBox, Ground ground, bool danger) {
    const bool band = ground == Ground::Band;
    QColor fill = Qt::transparent;
    QColor tint = band ? kBandText : kSecondary;
    switch (state) {
        case State::Normal:
            break;
        case State::Hover:
            // `danger` outranks the ground, so a close button turns red on either ground.
            fill = danger ? kError : (band ? kBandHover : QColor(0xE6, 0xE6, 0xE6));
            tint = danger || band ? kWhite : kText;
            break;
        case State::Pressed:
            fill = danger ? kErrorDark : (band ? kRail : kBorder);
            tint = danger || band ? kWhite : kText;
            break;
        case State::Disabled:
            tint = band ? kBandDim : kMuted;
            break;
    }
    Box(p, QRectF(QPointF(0, 0), size), 3, fill, Qt::transparent);
    glyphs.draw(p, glyph, glyphBox, tint);
}

void CheckBox(QPainter& p, int look, const GlyphBook& glyphs) {
    const QRectF box(0, 0, 14, 14);
    switch (look) {
        case 0:
            Box(p, box, 3, kWhite, kBorderStrong);
            break;
        case 1:
            Box(p, box, 3, kWhite, kAccent);
            break;
        // Any look other than 0 or 1 draws the ticked box, not only 2.
        default:
            Box(p, box, 3, kAccent, kAccent);
            glyphs.draw(p, "tick-14", box, kWhite);
            break;
    }
}

void Radio(QPainter& p, int look) {
    // Save and restore keep this pen and brush from leaking into the caller's later drawing.
    p.save();
    // The half-unit offset puts the one-unit ring on pixel centres, so it stays sharp.
    const QRectF ring(0.5, 0.5, 13, 13);
    p.setBrush(kWhite);
    p.setPen(QPen(look == 0 ? kBorderStrong : kAccent, 1.0));
    p.drawEllipse(ring);
    if (look == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(4, 4, 6, 6));
    }
    p.restore();
}

}  // namespace skin
