#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <QWidget>

// A small owner-drawn popup list: one 22-pixel row per text, a light gutter
// on the left with a check mark beside the current selection, the row under
// the mouse (or chosen with the arrow keys) filled with the accent colour.
// The owner sizes, places and shows it; a pick hides it and is announced.
//
// Menu types: 1 the video menu, 2 the IP address list, 3 a conversion row's
// menu, 4 the conversion list's menu (which stores a row key and draws no
// check mark). Types 1, 3 and 4 hide when the program loses the focus;
// type 2 stays open then. Every type closes, like any popup, on a press
// outside it and on Esc.
class CMenuDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kItemWidth = 125;

    struct Item {
        QString text;
        QRect rect;
    };

    // `owner` (may be null) owns the popup.
    CMenuDlg(int menuType, QWidget* owner);

    int MenuType() const { return menuType_; }
    // Item i gets the rectangle (0, 22 i) .. (125, 22 i + 22).
    void SetItems(const QStringList& texts);
    const QVector<Item>& Items() const { return items_; }
    // The text drawn with a check mark; a pick replaces it.
    void SetCurrentSelection(const QString& text);
    QString CurrentSelection() const { return current_; }
    // A text the creator keeps with the menu (type 4), sent back with a pick.
    void SetRowKey(const QString& key) { rowKey_ = key; }
    QString RowKey() const { return rowKey_; }
    // The widget that opens the popup: a press on it while the popup is open
    // only closes the popup, rather than closing and opening it again.
    void SetAnchor(QWidget* anchor) { anchor_ = anchor; }

    // 1-based index of the highlighted item, 0 for none.
    int HoverIndex() const { return hover_; }
    // The 0-based item at `point`, or -1.
    int ItemAt(QPoint point) const;
    // Picks item `index` (0-based) as a click on it does.
    void Pick(int index);
    // Highlights item `index` (1-based, 0 for none).
    void SetHoverIndex(int index);

signals:
    // An item was picked; the popup is already hidden.
    void picked(int menuType, const QString& rowKey, const QString& text);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int GutterWidth() const;
    bool HidesOnDeactivation() const { return menuType_ != 2; }

    const int menuType_;
    QVector<Item> items_;
    QString current_;
    QString rowKey_;
    QPointer<QWidget> anchor_;
    int hover_ = 0;
};
