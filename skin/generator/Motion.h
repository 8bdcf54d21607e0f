#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QString>

#include "GifWriter.h"

namespace skin {

class GlyphBook;

// A glyph turning in `box` on an opaque `ground` (GIF has no partial alpha,
// so the ground is the colour the animation sits on). The glyph must look the
// same after half a turn: the loop covers 180 degrees.
Animation TurningGlyph(const GlyphBook& glyphs, const QString& glyph, QSize size, const QRectF& box,
                       const QColor& ground, const QColor& tint);

// Diagonal stripes running to the right inside `shape`'s opaque pixels: the
// "converting" badge. `shape` is a mask drawn at 1x; stripes are whole pixels.
Animation RunningStripes(const QImage& shape, const QColor& base, const QColor& stripe);

}  // namespace skin
