/*
 * Loads SVG sources from the source folder on first use and caches one renderer per path, failed
 * ones included. draw renders a one-colour glyph into an offscreen image at the painter's pixel
 * scale, tints it, then places it. drawArt renders an SVG, or one of its elements, with its own
 * colours. Unreadable sources are collected in missing_.
 */
#include "GlyphBook.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace skin {

GlyphBook::GlyphBook(QString sourceFolder) : folder_(std::move(sourceFolder)) {}

GlyphBook::~GlyphBook() = default;

// The invalid renderer stays cached, so a bad path is added to missing_ once. Later calls return
// null without reloading.
QSvgRenderer* GlyphBook::renderer(const QString& path) const {
    auto found = renderers_.find(path);
    if (found == renderers_.end()) {
        auto loaded = std::make_unique<QSvgRenderer>(folder_ + '/' + path + ".svg");
        if (!loaded->isValid()) missing_ << path;
        found = renderers_.emplace(path, std::move(loaded)).first;
    }
    return found->second->isValid() ? found->second.get() : nullptr;
}

void GlyphBook::draw(QPainter& painter, const QString& name, const QRectF& box,
                     const QColor& tint) const {
    QSvgRenderer* svg = renderer("glyphs/" + name);
    if (!svg) return;
    // Render the shape at device resolution, then colour it; the painter's
    // scale is the picture's pixels per unit (1 or 2).
    const qreal scale = painter.transform().m11();
    // The size comes from the painter's horizontal scale: a 16 x 16 box at scale 2 becomes a 32 x
    // 32 image.
    QImage shape(static_cast<int>(std::lround(box.width() * scale)),
                 static_cast<int>(std::lround(box.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(&p, QRectF(0, 0, shape.width(), shape.height()));
        // SourceIn keeps the rendered shape's alpha and replaces its colour with `tint`.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shape.rect(), tint);
    }
    // Drawing happens after the inner painter's scope has closed, so the image is finished before
    // use.
    painter.drawImage(box, shape);
}

void GlyphBook::drawArt(QPainter& painter, const QString& path, const QRectF& box,
                        const QString& element) const {
    QSvgRenderer* svg = renderer(path);
    if (!svg) return;
    if (element.isEmpty()) {
        svg->render(&painter, box);
    } else if (svg->elementExists(element)) {
        svg->render(&painter, element, box);
    } else {
        // A missing element is recorded on every call, not once like a missing file.
        missing_ << path + "#" + element;
    }
}

}  // namespace skin
