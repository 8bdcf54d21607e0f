#pragma once

#include <QWidget>

class CMyListBox;

// The drop-down of a CComboboxEx: a popup window holding its list. Like every
// popup it closes on a click elsewhere and on Esc.
class CComboboxListboxDlg : public QWidget {
    Q_OBJECT

public:
    // `combo` owns the popup; a click on it while open only closes the popup.
    explicit CComboboxListboxDlg(QWidget* combo);

    CMyListBox* List() const { return list_; }
    // Shows the list over `globalRect` with `row` selected.
    void Popup(const QRect& globalRect, int row);

signals:
    // An item was picked; the popup is already hidden.
    void picked(int row);
    void closed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* combo_;
    CMyListBox* list_;
};
