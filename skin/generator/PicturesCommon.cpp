// Comm: the frames' shadows, the toast, the empty library and shared buttons.

#include <QPainter>

#include "Canvas.h"
#include "Catalogue.h"
#include "GlyphBook.h"
#include "Palette.h"
#include "Shadow.h"

namespace skin {

namespace {

// The main window's client, 972 x 630, and the 16 units its shadow reaches.
constexpr int kClientWidth = 972;
// Left and right strips are this tall; top and bottom strips are kClientWidth plus twice the reach
// wide.
constexpr int kClientHeight = 630;
constexpr int kReach = 16;
// Each shadow strip's client rectangle runs 4000 units past the strip, so only the one client edge
// facing the strip casts shadow into it.
constexpr int kFar = 4000;  // puts a client edge beyond the strip

}  // namespace

void AddCommon(Catalogue& catalogue, const GlyphBook& glyphs) {
    // The rail colour at alpha 235 of 255, so the page behind shows through slightly.
    catalogue.picture("Comm\\1.png", Drawn({315, 80}, [](QPainter& p) {
                          QColor fill = palette::kRail;
                          fill.setAlpha(235);
                          Box(p, QRectF(0, 0, 315, 80), 5, fill, Qt::transparent);
                      }));
    catalogue.picture("Comm\\Add.png", Art(glyphs, "art/empty-library", {380, 240}));
    // Paint functions capture `glyphs` by reference, so the GlyphBook must outlive every later
    // paint call on the catalogue.
    catalogue.picture("Comm\\AddFile.png", Strip({64, 30}, 4, [&glyphs](QPainter& p, State state) {
                          LightButton(p, {64, 30}, state, glyphs, "add-16", {6, 7, 16, 16});
                      }));
    catalogue.picture(
        "Comm\\Min.png", Strip({18, 18}, 4, [&glyphs](QPainter& p, State state) {
            GlyphButton(p, {18, 18}, state, glyphs, "min-18", {0, 0, 18, 18}, Ground::Light, false);
        }));
    catalogue.picture("Comm\\Close.png", Strip({18, 18}, 4, [&glyphs](QPainter& p, State state) {
                          // `danger` true: this close button turns red on hover, unlike Min.
                          GlyphButton(p, {18, 18}, state, glyphs, "close-18", {0, 0, 18, 18},
                                      Ground::Light, true);
                      }));

    // The strips meet the client's edge at their inner side; the top and
    // bottom strips start 16 units left of the client and carry the corners.
    const struct {
        const char* name;
        QSize size;
        QRect client;
    } frames[] = {
        {"Comm\\Frame_Left.png", {kReach, kClientHeight}, {kReach, 0, kFar, kClientHeight}},
        {"Comm\\Frame_Right.png", {kReach, kClientHeight}, {-kFar, 0, kFar, kClientHeight}},
        {"Comm\\Frame_Top.png",
         {kClientWidth + 2 * kReach, kReach},
         {kReach, kReach, kClientWidth, kFar}},
        {"Comm\\Frame_Bottom.png",
         {kClientWidth + 2 * kReach, kReach},
         {kReach, -kFar, kClientWidth, kFar}},
        {"Comm\\Frame_Full.png", {1012, 670}, {20, 20, kClientWidth, kClientHeight}},
    };
    for (const auto& frame : frames) {
        const QSize size = frame.size;
        const QRect client = frame.client;
        // `size` and `client` are copied into the lambda because the local `frames` array is gone
        // by the time the paint runs.
        catalogue.picture(
            frame.name, [size, client](int scale) { return Shadow(size, client, kReach, scale); });
    }

    // A 32 x 32 bordered page-coloured box.
    catalogue.picture("Comm\\Rect.png", Drawn({32, 32}, [](QPainter& p) {
                          Box(p, QRectF(0, 0, 32, 32), 4, palette::kPage, palette::kBorder);
                      }));
    catalogue.picture("Comm\\Warning.png", Art(glyphs, "art/warning-24", {24, 24}));
    // `select` is a one-colour glyph drawn in text colour, not art with its own colours.
    catalogue.picture("Comm\\Select.png", Drawn({17, 22}, [&glyphs](QPainter& p) {
                          glyphs.draw(p, "select", QRectF(0, 0, 17, 22), palette::kText);
                      }));
    catalogue.picture("Comm\\Icon.png", Art(glyphs, "icon/ZorvikVRClient", {256, 256}));
    catalogue.picture("Comm\\Hand.png", Art(glyphs, "art/hand-32", {32, 32}));
}

}  // namespace skin
