#pragma once

#include <QLine>
#include <QPoint>
#include <QRect>

namespace app {

// Where the conversion list puts things. Rows are 80 pixels high, one per
// task, as wide as the list's client area; everything inside a row is in the
// row's own coordinates. The list is laid out as if scrolled to the top.
class ConvertListGeometry {
public:
    static constexpr int kRowHeight = 80;
    // Below this many tasks the scroll range is one page: nothing scrolls.
    static constexpr int kScrollingCount = 6;
    static constexpr int kScrollMin = 1;

    static constexpr QRect kThumbnailRect{24, 18, 80, 45};
    // The part of a thumbnail (and of the placeholder) drawn into the box.
    static constexpr QRect kThumbnailSource{0, 0, 128, 72};
    // The failed task's badge, at the thumbnail's bottom-right corner.
    static constexpr QRect kErrorBadgeRect{92, 51, 14, 14};
    static constexpr QRect kNameRect{120, 21, 164, 14};
    static constexpr QRect kSizeRect{118, 39, 164, 14};
    // The preset's box (a press inside it keeps the focus where it is) and
    // where its text starts.
    static constexpr QRect kPresetBox{309, 20, 116, 24};
    static constexpr QPoint kPresetTextAt{328, 23};
    static constexpr QRect kProgressRect{452, 25, 142, 8};
    static constexpr QRect kStatusRect{452, 37, 160, 14};
    // The finished task's icon and text sit higher, over the hidden bar.
    static constexpr QRect kConvertedIconRect{452, 23, 18, 18};
    static constexpr QRect kTipIconRect{505, 39, 13, 13};
    static constexpr QRect kPinRect{632, 30, 35, 20};
    static constexpr QRect kRemoveRect{699, 25, 64, 30};

    // The row of list position `index` (0-based) in a client `width` wide.
    static QRect RowRect(int index, int width) {
        return {0, kRowHeight * index, width, kRowHeight};
    }
    // The line under a row `width` wide.
    static QLine Separator(int width) { return {10, kRowHeight - 1, width - 10, kRowHeight - 1}; }
    // The status area's repaint box: the text's box and the icons drawn with
    // it (the finished icon above, the tip to the right).
    static QRect StatusArea() {
        return kStatusRect.united(kConvertedIconRect).united(kTipIconRect).adjusted(0, 0, 0, 4);
    }

    // The range's maximum (nMax) for `count` rows in a client `page` high.
    static int ScrollMax(int count, int page) {
        return count >= kScrollingCount ? kRowHeight * count : page;
    }
};

}  // namespace app
