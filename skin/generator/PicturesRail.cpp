// LeftMenu: the logo and the items of the dark left rail.

#include <QPainter>

#include "Catalogue.h"
#include "GlyphBook.h"
#include "Motion.h"
#include "Palette.h"

namespace skin {

void AddRail(Catalogue& catalogue, const GlyphBook& glyphs) {
    // The mark alone, centred on the rail's glyph column; the program writes
    // the name beside it.
    catalogue.picture("LeftMenu\\logo.png", Drawn({160, 50}, [&glyphs](QPainter& p) {
                          glyphs.drawArt(p, "icon/ZorvikVRClient", QRectF(18, 13, 56, 24), "mark");
                      }));
    const struct {
        const char* name;
        const char* glyph;
        int rows;
    } items[] = {
        {"LeftMenu\\Setting.png", "setting-24", 4},
        {"LeftMenu\\ConvertList.png", "convert-24", 3},  // normal, hover, selected
        {"LeftMenu\\Secret.png", "secret-24", 4},
    };
    for (const auto& item : items) {
        const QString glyph = item.glyph;
        catalogue.picture(item.name,
                          Strip({160, 48}, item.rows, [&glyphs, glyph](QPainter& p, State state) {
                              RailItem(p, {160, 48}, state, glyphs, glyph);
                          }));
    }
    // Drawn at (20, 99) over the rail: the glyph lines up with the still one at x 34.
    catalogue.movie("LeftMenu\\ConvertList.gif", [&glyphs] {
        return TurningGlyph(glyphs, "convert-24", {48, 48}, {14, 12, 24, 24}, palette::kRail,
                            palette::kAccent);
    });
}

}  // namespace skin
