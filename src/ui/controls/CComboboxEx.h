#pragma once

#include <QStringList>
#include <QWidget>

class CComboboxListboxDlg;

// The skinned drop-down: a box showing the current item that opens a list
// below itself. Picking an item, by mouse or keyboard, makes it current and
// emits picked. Keyboard: Space, Alt+Down or F4 opens; in the list the arrows
// move, Enter picks and Esc closes.
class CComboboxEx : public QWidget {
    Q_OBJECT

public:
    // The list shows at most this many rows and scrolls beyond.
    static constexpr int kMaxVisibleRows = 8;

    explicit CComboboxEx(QWidget* parent = nullptr);

    void SetItems(const QStringList& items);
    QStringList Items() const { return items_; }
    // -1 for none; out-of-range indexes are taken as none.
    void SetCurrentIndex(int index);
    int CurrentIndex() const { return current_; }
    QString CurrentText() const;

    void Open();
    void Close();
    bool IsOpen() const;
    CComboboxListboxDlg* DropDown() const { return dropDown_; }

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnPicked(int index);
    void NotifyNameChanged();

    QStringList items_;
    int current_ = -1;
    bool hovered_ = false;
    CComboboxListboxDlg* dropDown_;
};
