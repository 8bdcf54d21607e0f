#pragma once

#include <QFont>

namespace ui {

// The skin's font family, "微软雅黑", stood in for by the CJK fonts a Linux
// desktop has. Call once after the application object exists.
void InstallFontSubstitutes();

// The skin's font at a pixel size.
QFont SkinFont(int pixelSize, bool bold = false);

}  // namespace ui
