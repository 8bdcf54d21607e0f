#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace uitest {

// A skin of flat colours: every picture, and every cell of it, one colour a
// test can find again in what a widget drew. The skin folder points at it for
// the probe's lifetime and is given back to the previous one after. Pictures
// are written as PNG; animations are the test's own business.
class ProbeSkin {
public:
    ProbeSkin();
    ~ProbeSkin();
    ProbeSkin(const ProbeSkin&) = delete;
    ProbeSkin& operator=(const ProbeSkin&) = delete;

    // Writes `name` ("Comm\Min.png") as `rows` x `columns` cells of total
    // `size`; cell (r, c) is Colour(name, r, c).
    void Add(const QString& name, QSize size, int rows = 1, int columns = 1);
    // Every picture of a manifest: `<name> <width> <height> <rows> <columns>`
    // per line, '#' starts a comment. Animations (.gif) are left out. The
    // default is the skin's own manifest.
    void AddAll(const QString& manifest = {});

    // Distinct for each cell of a picture (rows and columns below 4), opaque,
    // and the same in every run.
    static QColor Colour(const QString& name, int row, int column = 0);
    QString Folder() const;

private:
    QString previous_;
    QTemporaryDir dir_;
};

// The colour `widget` draws at `point`.
QColor ColourAt(QWidget& widget, QPoint point);

}  // namespace uitest
