#pragma once

#include <QProgressBar>

// The flat progress bar: a light box with an accent bar from the left edge.
// A QProgressBar underneath, so screen readers read its value; the drawing is
// ours.
class CMyProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit CMyProgressBar(QWidget* parent = nullptr);

    void SetRange(int lower, int upper);
    // A position outside the range is kept; the bar is clamped when drawn.
    void SetPos(int pos);
    int Pos() const { return pos_; }

    // Width of the bar in pixels: (pos - lower) * width / (upper - lower),
    // clamped to the widget, 0 for an empty range.
    int FillWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Mirror();

    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};
