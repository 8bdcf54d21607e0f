// Msg, Setting and Update: the confirmation dialog, the settings page and
// the download dialog.

#include <QPainter>

#include "Canvas.h"
#include "Catalogue.h"
#include "GlyphBook.h"

namespace skin {

namespace {

// A four-state strip of glyph-less light buttons at `size`; `size` is copied into the closure.
Catalogue::Paint Button(const GlyphBook& glyphs, QSize size) {
    return Strip(size, 4, [&glyphs, size](QPainter& p, State state) {
        LightButton(p, size, state, glyphs);
    });
}

}  // namespace

void AddDialogs(Catalogue& catalogue, const GlyphBook& glyphs) {
    catalogue.picture("Msg\\Button.png", Button(glyphs, {90, 30}));
    catalogue.picture("Msg\\RunHide.png", Button(glyphs, {90, 30}));
    catalogue.picture(
        "Msg\\Close.png", Strip({24, 24}, 4, [&glyphs](QPainter& p, State state) {
            // The band ground with `danger` gives a red hover and a white glyph.
            GlyphButton(p, {24, 24}, state, glyphs, "close-24", {0, 0, 24, 24}, Ground::Band, true);
        }));
    catalogue.picture("Msg\\Check.png", Checks(glyphs, 3, 1));

    catalogue.picture("Setting\\Button.png", Button(glyphs, {70, 26}));
    catalogue.picture("Setting\\Check.png", Checks(glyphs, 3, 1));
    // Three rows of 14 x 14; the row index is passed straight to Radio as its look, 0 off, 1
    // hover, 2 on.
    catalogue.picture("Setting\\Radio.png", [](int scale) {
        return PaintCells({14, 14}, 3, 1, scale, [](QPainter& p, int look) { Radio(p, look); });
    });

    // Art keeps the banner's own colours, fitted to 460 x 140.
    catalogue.picture("Update\\Update.png", Art(glyphs, "art/update-banner", {460, 140}));
}

}  // namespace skin
