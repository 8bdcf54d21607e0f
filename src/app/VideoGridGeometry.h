#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace app {

// Where the video grid puts things, in the grid's client coordinates as if it
// were scrolled to the top: tiles of 144 x 116 in rows of five, the picture
// and the add button of an empty library, and the scroll range.
class VideoGridGeometry {
public:
    static constexpr int kTileWidth = 144;
    static constexpr int kTileHeight = 116;
    static constexpr int kColumns = 5;
    static constexpr int kLeft = 14;
    static constexpr int kTop = 18;
    static constexpr int kColumnPitch = 158;  // 14 pixels between columns
    static constexpr int kRowPitch = 124;     // 8 pixels between rows
    // The scroll range counts rows of 134 pixels, not the 124 they take, so
    // a long list can scroll a little past its last row.
    static constexpr int kRangeRowPitch = 134;
    // Below this many tiles the range is one page: nothing scrolls.
    static constexpr int kScrollingCount = 20;
    static constexpr int kScrollMin = 1;

    static QRect TileRect(int index);
    // The lowest pixel row any tile of `count` reaches, plus one; 0 for none.
    static int ContentBottom(int count);
    // The range's maximum (nMax) for `count` tiles in a client `page` high.
    static int ScrollMax(int count, int page);

    // The empty library's picture: 380 x 240 around the client's centre.
    static QRect EmptyPictureRect(QSize client);
    // Its "添加" button, 64 x 30, below and right of the centre.
    static QRect AddButtonRect(QSize client);

private:
    static QPoint Centre(QSize client) { return {client.width() / 2, client.height() / 2}; }
};

}  // namespace app
