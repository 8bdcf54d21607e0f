// FP: the main panel's toolbar and the video grid's tiles.

#include <QPainter>
#include <QPainterPath>

#include "Canvas.h"
#include "Catalogue.h"
#include "GlyphBook.h"
#include "Motion.h"
#include "Palette.h"

namespace skin {

namespace {

using namespace palette;

// Size of every thumbnail badge: 50 x 16.
const QSize kBadge(50, 16);

// A badge sits on the thumbnail's lower right corner: only its top left
// corner is rounded.
QPainterPath BadgeShape() {
    QPainterPath path;
    // Runs down the right edge, along the bottom and up the left side to y 5. The arc then turns
    // from (0, 5) up to (5, 0), and the close returns along the top to (50, 0).
    path.moveTo(50, 0);
    path.lineTo(50, 16);
    path.lineTo(0, 16);
    path.lineTo(0, 5);
    path.arcTo(QRectF(0, 0, 10, 10), 180, -90);
    path.closeSubpath();
    return path;
}

Catalogue::Paint Badge(const GlyphBook& glyphs, const QColor& fill, const QString& glyph) {
    return Drawn(kBadge, [&glyphs, fill, glyph](QPainter& p) {
        p.fillPath(BadgeShape(), fill);
        // A 12-unit glyph centred in the badge: (50 - 12) / 2 = 19 across, (16 - 12) / 2 = 2 down.
        glyphs.draw(p, glyph, QRectF(19, 2, 12, 12), kWhite);
    });
}

// The converting badge: whole-pixel shape, so the GIF and the still agree.
Animation ConvertingBadge() {
    QImage shape = NewPicture(kBadge, 1);
    {
        QPainter p(&shape);
        Begin(p, 1);
        // Only the alpha of the black fill matters; RunningStripes replaces every opaque pixel's
        // colour.
        p.fillPath(BadgeShape(), Qt::black);
    }
    return RunningStripes(shape, kAccent, kAccentLight);
}

Catalogue::Paint Toolbar(const GlyphBook& glyphs, const QString& glyph) {
    return Strip({64, 30}, 4, [&glyphs, glyph](QPainter& p, State state) {
        LightButton(p, {64, 30}, state, glyphs, glyph, {6, 7, 16, 16});
    });
}

Catalogue::Paint Rail(const GlyphBook& glyphs, const QString& glyph) {
    // A 160 x 48 rail cell: RailItem places the 24-unit glyph at x 34 and y (48 - 24) / 2 = 12.
    return Strip({160, 48}, 4, [&glyphs, glyph](QPainter& p, State state) {
        RailItem(p, {160, 48}, state, glyphs, glyph);
    });
}

// A drop-down box: row 0 closed, row 1 open.
Catalogue::Paint Combo(const GlyphBook& glyphs) {
    return [&glyphs](int scale) {
        // Two rows: 0 closed with a down chevron and a plain border, 1 open with an up chevron and
        // an accent border.
        return PaintCells({126, 22}, 2, 1, scale, [&](QPainter& p, int row) {
            const bool open = row == 1;
            Box(p, QRectF(0, 0, 126, 22), 3, kWhite, open ? kAccent : kBorder);
            glyphs.draw(p, open ? "chevron-up-10" : "chevron-down-10", QRectF(110, 6, 10, 10),
                        open ? kAccent : kSecondary);
        });
    };
}

}  // namespace

void AddPanel(Catalogue& catalogue, const GlyphBook& glyphs) {
    catalogue.picture("FP\\AddFile.png", Toolbar(glyphs, "add-16"));
    catalogue.picture("FP\\Convert.png", Toolbar(glyphs, "convert-16"));
    catalogue.picture("FP\\Delete.png", Toolbar(glyphs, "delete-16"));
    catalogue.picture("FP\\Group_a.png", Toolbar(glyphs, "group-16"));
    catalogue.picture("FP\\Group_b.png", Toolbar(glyphs, "link-16"));
    catalogue.picture("FP\\FlyScreen.png", Rail(glyphs, "fly-screen-24"));
    catalogue.picture("FP\\About.png", Rail(glyphs, "about-24"));

    catalogue.picture("FP\\IPState.png", [&glyphs](int scale) {
        // One row of two cells: 0 is the idle phone in secondary grey, 1 the linked phone in
        // accent.
        return PaintCells({18, 18}, 1, 2, scale, [&](QPainter& p, int cell) {
            if (cell == 0) {
                glyphs.draw(p, "phone-idle-18", QRectF(0, 0, 18, 18), kSecondary);
            } else {
                glyphs.draw(p, "phone-linked-18", QRectF(0, 0, 18, 18), kAccent);
            }
        });
    });
    catalogue.picture("FP\\IPCombo.png", Combo(glyphs));
    catalogue.picture("FP\\QrCode.png", Strip({18, 18}, 4, [&glyphs](QPainter& p, State state) {
                          GlyphButton(p, {18, 18}, state, glyphs, "qr-code-18", {0, 0, 18, 18},
                                      Ground::Light, false);
                      }));
    catalogue.picture("FP\\ComboBox.png", Combo(glyphs));
    // One row of three columns, unlike the 3 x 1 check strips of the other pages.
    catalogue.picture("FP\\Check.png", Checks(glyphs, 1, 3));

    catalogue.picture("FP\\NoVideoSrc.png", Placeholder(glyphs));
    catalogue.picture("FP\\Lose.png", Drawn({128, 72}, [&glyphs](QPainter& p) {
                          QColor dim = kRail;
                          dim.setAlpha(160);
                          // The rail colour at alpha 160 dims the whole 128 x 72 thumbnail.
                          p.fillRect(QRect(0, 0, 128, 72), dim);
                          // The glyph is centred: (128 - 24) / 2 = 52 and (72 - 24) / 2 = 24.
                          glyphs.draw(p, "broken-link-24", QRectF(52, 24, 24, 24), kWhite);
                      }));
    catalogue.picture("FP\\Coned.png", Badge(glyphs, kAccent, "tick-12"));
    QColor waiting = kRail;
    // Alpha 210 of 255 lets the thumbnail show faintly under the waiting badge.
    waiting.setAlpha(210);
    catalogue.picture("FP\\Con_Wait.png", Badge(glyphs, waiting, "clock-12"));
    // The function itself is stored, so the frames are built only when the movie is made.
    catalogue.movie("FP\\Coning.gif", ConvertingBadge);
    catalogue.picture("FP\\Coning.png", [](int scale) {
        // The still is the first GIF frame, so it matches the animation's opening.
        const QImage still = ConvertingBadge().frames.front();
        // QImage::scaled defaults to fast transformation, which repeats pixels, so a 2x still
        // doubles each pixel.
        return still.scaled(still.size() * scale);  // whole pixels stay whole
    });

    catalogue.picture("FP\\BK.png",
                      Drawn({32, 32}, [](QPainter& p) { p.fillRect(QRect(0, 0, 32, 32), kPage); }));
    catalogue.picture("FP\\ConvertList.png", Drawn({24, 24}, [&glyphs](QPainter& p) {
                          glyphs.draw(p, "convert-24", QRectF(0, 0, 24, 24), kSecondary);
                      }));
    catalogue.movie("FP\\ConvertList.gif", [&glyphs] {
        // The 20-unit glyph turns inside a 24 x 24 frame on the header colour, since the GIF has
        // no partial transparency.
        return TurningGlyph(glyphs, "convert-24", {24, 24}, {2, 2, 20, 20}, kHeader, kAccent);
    });
    catalogue.picture("FP\\SelectBK.png", Drawn({144, 116}, [](QPainter& p) {
                          QColor tint = kAccent;
                          // The accent at alpha 26 of 255 gives a faint wash inside the accent
                          // border.
                          tint.setAlpha(26);
                          Box(p, QRectF(0, 0, 144, 116), 4, tint, kAccent);
                      }));
}

}  // namespace skin
