/*
 * Maps the skin's font family to CJK fonts found on Linux desktops and builds fonts in that family
 * at a pixel size.
 */
#include "ui/skin/SkinFont.h"

#include <QStringList>

namespace ui {

namespace {
const QString kFamily = QStringLiteral("微软雅黑");
}

void InstallFontSubstitutes() {
    // Qt uses these substitutes in list order when the family itself is not installed.
    QFont::insertSubstitutions(
        kFamily, {QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                  QStringLiteral("Noto Sans CJK SC")});
}

QFont SkinFont(int pixelSize, bool bold) {
    QFont font(kFamily);
    // The size is in pixels, not points, so text matches the skin's pixel layout whatever the
    // screen's DPI.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace ui
