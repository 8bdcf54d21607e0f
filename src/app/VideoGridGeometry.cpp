/*
 * Computes grid positions from fixed constants alone, with no state; tiles fill rows left to
 * right.
 */
#include "app/VideoGridGeometry.h"

namespace app {

QRect VideoGridGeometry::TileRect(int index) {
    const int column = index % kColumns;
    const int row = index / kColumns;
    return {kLeft + kColumnPitch * column, kTop + kRowPitch * row, kTileWidth, kTileHeight};
}

int VideoGridGeometry::ContentBottom(int count) {
    if (count <= 0) return 0;
    // QRect's bottom is inclusive, hence the one: tile 0 ends on row 133, giving 134.
    return TileRect(count - 1).bottom() + 1;
}

int VideoGridGeometry::ScrollMax(int count, int page) {
    // Example: 23 tiles make 5 rows, so the maximum is 670.
    if (count < kScrollingCount) return page;
    const int rows = (count + kColumns - 1) / kColumns;
    return rows * kRangeRowPitch;
}

QRect VideoGridGeometry::EmptyPictureRect(QSize client) {
    const QPoint c = Centre(client);
    return QRect(QPoint(c.x() - 190, c.y() - 120), QPoint(c.x() + 190 - 1, c.y() + 120 - 1));
}

QRect VideoGridGeometry::AddButtonRect(QSize client) {
    const QPoint c = Centre(client);
    return {c.x() + 5, c.y() + 66, 64, 30};
}

}  // namespace app
