#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QMovie;

// The conversion-list item of the left menu, 160 x 48: a row of
// "LeftMenu\ConvertList.png" (normal, hovered, selected) with the caption
// "转码" drawn over it. A real button, so the keyboard and screen readers
// reach it like the skinned buttons beside it. While animating, the turning
// glyph of "LeftMenu\ConvertList.gif" stands in for the row's still glyph.
class ConvertListArea : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 48;

    explicit ConvertListArea(QWidget* parent);

    // The animation runs only while this is on and the item is shown.
    void SetAnimating(bool on);
    bool IsAnimating() const;
    bool IsHovered() const { return hovered_; }
    // The picture row drawn now: 2 selected, 1 hovered, 0 normal.
    int Row() const;

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetHovered(bool hovered);
    void UpdateMovie();
    void DrawRow(QPainter& painter, int row) const;
    void DrawAnimation(QPainter& painter, int row) const;
    QColor RowGround(int row, QPoint at) const;

    QPixmap rows_;
    QMovie* movie_;
    bool animating_ = false;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
};
