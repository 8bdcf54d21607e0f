#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace skin {

class GlyphBook;

// The rows of a button strip, top to bottom.
enum class State { Normal, Hover, Pressed, Disabled };
State StateOfRow(int row);

// A column of `rows` state rows of `cell` units, row r drawn by `paint` in
// state StateOfRow(r).
QImage StateStrip(QSize cell, int rows, int scale,
                  const std::function<void(QPainter&, State)>& paint);

// How each family of controls looks in each state. Every function draws one
// cell of `size` units at the painter's origin.

// A white, outlined push button for light pages; an optional glyph in `glyphBox`.
void LightButton(QPainter& p, QSize size, State state, const GlyphBook& glyphs,
                 const QString& glyph = {}, const QRectF& glyphBox = {});

// An item of the dark left rail: the glyph at x 34..58, a marker bar when checked.
void RailItem(QPainter& p, QSize size, State state, const GlyphBook& glyphs, const QString& glyph);

// A glyph-only button (minimise, close) on a light header or on the dark
// dialog band; `danger` turns its hover red.
enum class Ground { Light, Band };
void GlyphButton(QPainter& p, QSize size, State state, const GlyphBook& glyphs,
                 const QString& glyph, const QRectF& glyphBox, Ground ground, bool danger);

// The 14 x 14 check box and radio glyphs: 0 off, 1 hover, 2 on.
void CheckBox(QPainter& p, int look, const GlyphBook& glyphs);
void Radio(QPainter& p, int look);

}  // namespace skin
