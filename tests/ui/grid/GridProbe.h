#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QWidget;

namespace gridtest {

// The converting animation for a probe skin: two flat frames of these
// colours, a tenth of a second each.
inline const QColor kConingFrames[] = {QColor(0x10, 0xC0, 0x30), QColor(0x30, 0x10, 0xC0)};
void WriteConingGif();

// A flat picture of `colour`, 128 x 72, written as a thumbnail; returns its path.
QString WriteThumbnail(const QString& folder, const QColor& colour);

// Whether `widget` draws any pixel of text colour (dark) inside `rect`.
bool HasDarkPixels(QWidget& widget, const QRect& rect);

}  // namespace gridtest
