#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace skin {

// The SVG sources of the skin, under the skin's source folder: glyphs/ holds
// one-colour glyphs, drawn in black and tinted here so one source serves every
// state of a button; art/ and icon/ hold pictures that keep their colours.
// Each SVG is drawn on the pixel grid of its 1x size, so it stays crisp at 1x
// and 2x.
class GlyphBook {
public:
    explicit GlyphBook(QString sourceFolder);
    ~GlyphBook();

    // Draws glyphs/<name>.svg into `box` in one colour.
    void draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& tint) const;

    // Draws <path>.svg (relative to the source folder) with its own colours;
    // with `element`, only the element of that id, fitted into `box`.
    void drawArt(QPainter& painter, const QString& path, const QRectF& box,
                 const QString& element = {}) const;

    // The sources that were asked for but could not be read.
    QStringList missing() const { return missing_; }

private:
    QSvgRenderer* renderer(const QString& path) const;

    QString folder_;
    mutable std::map<QString, std::unique_ptr<QSvgRenderer>> renderers_;
    mutable QStringList missing_;
};

}  // namespace skin
