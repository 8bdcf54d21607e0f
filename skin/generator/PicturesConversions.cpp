// Convert: the conversion list's rows and its bottom bar.

#include <QPainter>

#include "Canvas.h"
#include "Catalogue.h"
#include "GlyphBook.h"
#include "Palette.h"

namespace skin {

namespace {

using namespace palette;

// A 24 x 24 glyph-only button of the light page.
Catalogue::Paint SmallButton(const GlyphBook& glyphs, const QString& glyph) {
    // `glyph` is copied into the closure and `glyphs` is held by reference; the 16-unit glyph sits
    // 4 units in from each side.
    return Strip({24, 24}, 4, [&glyphs, glyph](QPainter& p, State state) {
        GlyphButton(p, {24, 24}, state, glyphs, glyph, {4, 4, 16, 16}, Ground::Light, false);
    });
}

}  // namespace

void AddConversions(Catalogue& catalogue, const GlyphBook& glyphs) {
    // No glyph name is given, so LightButton draws only the box in each of the four states.
    catalogue.picture("Convert\\Close.png", Strip({64, 30}, 4, [&glyphs](QPainter& p, State s) {
                          LightButton(p, {64, 30}, s, glyphs);
                      }));
    catalogue.picture("Convert\\CleanBtn.png", Strip({86, 16}, 4, [&glyphs](QPainter& p, State s) {
                          LightButton(p, {86, 16}, s, glyphs);
                      }));
    // Three cells side by side: normal, hover, pressed.
    catalogue.picture("Convert\\OpenPath.png", [&glyphs](int scale) {
        // One row of three cells; the cell index 0..2 selects both the fill and the glyph tint.
        return PaintCells({24, 24}, 1, 3, scale, [&](QPainter& p, int cell) {
            // Normal has no fill; hover and pressed use the accent tint and wash.
            static const QColor kFills[] = {Qt::transparent, kAccentTint, kAccentWash};
            static const QColor kTints[] = {kSecondary, kAccent, kAccentDark};
            Box(p, QRectF(0, 0, 24, 24), 3, kFills[cell], Qt::transparent);
            glyphs.draw(p, "folder-16", QRectF(4, 4, 16, 16), kTints[cell]);
        });
    });
    catalogue.picture("Convert\\Converted.png", Art(glyphs, "art/converted-18", {18, 18}));
    catalogue.picture("Convert\\Error.png", Art(glyphs, "art/error-14", {14, 14}));
    catalogue.picture("Convert\\Tip.png", Art(glyphs, "art/tip-13", {13, 13}));
    catalogue.picture("Convert\\NoVideoSrc.png", Placeholder(glyphs));
    // Three rows by one column: off, hover, on.
    catalogue.picture("Convert\\Check.png", Checks(glyphs, 3, 1));
    catalogue.picture("Convert\\Delete.png", SmallButton(glyphs, "delete-16"));
    catalogue.picture("Convert\\Pause.png", SmallButton(glyphs, "pause-16"));
    catalogue.picture("Convert\\Reset.png", SmallButton(glyphs, "reset-16"));
    // Start uses the play glyph.
    catalogue.picture("Convert\\Start.png", SmallButton(glyphs, "play-16"));
}

}  // namespace skin
