#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

namespace skin {

// A soft shadow around a window: `size` units of which `client` is the window
// itself (left empty). Black, its alpha falling off with the distance from
// the client's edge like a gaussian, strongest at the edge and 0 from `reach`
// units out; corners fall off with the distance to the nearest client corner.
QImage Shadow(QSize size, QRect client, int reach, int scale);

}  // namespace skin
