#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QTimer>

// The skinned image button; also serves as check box and tab.
// Its picture is a vertical strip of state rows as high as the button:
// normal, hovered, pressed or checked, disabled. The caption is drawn by the
// button, never baked into the picture. A check box or tab is a button with
// setCheckable(true).
class CKbcButton : public QAbstractButton {
    Q_OBJECT

public:
    // Delay between the mouse entering and the hovered row showing.
    static constexpr int kHoverDelayMs = 500;

    explicit CKbcButton(QWidget* parent = nullptr);

    // Loads the picture when `skinName` is not empty ("FP\Convert.png").
    // The caption is the button's text and so its accessible name, unless the
    // owner named it with setAccessibleName.
    void SetImage(const QString& skinName, const QString& caption);
    // Resizes keeping the top-left corner; the height is one state row.
    void SetSize(int width, int height);
    // Only for check-style buttons; others ignore it.
    void SetChecked(bool checked);
    // Layout variant 0..10: 0 plain, 1 check box with a 14 x 14 glyph, 2..10
    // the panels' and dialogs' variants.
    void SetKind(int kind);
    // 0..10: the colour cleared to before drawing (0: none).
    void SetBackgroundStyle(int style);
    // A disabled button draws row 3 and swallows clicks.
    void SetDisabled(bool disabled);
    // The skin's hand cursor over the button.
    void SetHandCursor(bool on);

    // The state row painted now: 3 disabled, 2 pressed or checked, 1 hovered,
    // 0 normal.
    int Row() const;
    bool IsHovered() const { return hovered_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetHovered(bool hovered);
    void DrawStateRow(QPainter& painter, int row) const;
    void DrawCheckGlyph(QPainter& painter) const;
    void DrawTab(QPainter& painter, int row) const;
    void DrawCaption(QPainter& painter, int row) const;
    void DrawFocusRing(QPainter& painter) const;

    QPixmap image_;
    int kind_ = 0;
    int background_ = 0;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
    QTimer hoverTimer_;
};
