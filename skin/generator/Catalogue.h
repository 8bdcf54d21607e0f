#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "Controls.h"
#include "GifWriter.h"

class QPainter;

namespace skin {

class GlyphBook;

// Every picture the generator draws, by the name the windows give it.
struct Catalogue {
    // Draws a picture at `scale` pixels per unit (1, or 2 for name@2x.png).
    using Paint = std::function<QImage(int scale)>;
    using Make = std::function<Animation()>;

    struct Picture {
        QString name;
        Paint paint;
    };
    struct Movie {
        QString name;
        Make make;
    };

    void picture(const QString& name, Paint paint) { pictures.push_back({name, std::move(paint)}); }
    void movie(const QString& name, Make make) { movies.push_back({name, std::move(make)}); }

    std::vector<Picture> pictures;
    std::vector<Movie> movies;
};

// A picture of `size` units drawn by `paint` in picture units.
Catalogue::Paint Drawn(QSize size, std::function<void(QPainter&)> paint);

// An SVG that keeps its colours (a path under the source folder), fitted to `size`.
Catalogue::Paint Art(const GlyphBook& glyphs, const QString& path, QSize size);

// A button strip: `rows` rows of `cell`, each drawn by `paint` in its state.
Catalogue::Paint Strip(QSize cell, int rows, std::function<void(QPainter&, State)> paint);

// Check boxes (off, hover, on) as `rows` x `columns` cells of 14 x 14.
Catalogue::Paint Checks(const GlyphBook& glyphs, int rows, int columns);

// The 128 x 72 stand-in for a thumbnail that is not there yet.
Catalogue::Paint Placeholder(const GlyphBook& glyphs);

// The pictures of each sub-folder of the skin.
void AddCommon(Catalogue& catalogue, const GlyphBook& glyphs);
void AddPanel(Catalogue& catalogue, const GlyphBook& glyphs);
void AddRail(Catalogue& catalogue, const GlyphBook& glyphs);
void AddConversions(Catalogue& catalogue, const GlyphBook& glyphs);
void AddDialogs(Catalogue& catalogue, const GlyphBook& glyphs);

}  // namespace skin
