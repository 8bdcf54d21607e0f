#include "ui/controls/CComboboxListboxDlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/controls/CMyListBox.h"

CComboboxListboxDlg::CComboboxListboxDlg(QWidget* combo)
    : QWidget(combo, Qt::Popup | Qt::FramelessWindowHint),
      combo_(combo),
      list_(new CMyListBox(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popup is exactly as high as its rows, below the list's own minimum.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(list_);
    setFocusProxy(list_);
    connect(list_, &CMyListBox::picked, this, [this](int row) {
        hide();
        emit picked(row);
    });
}

void CComboboxListboxDlg::Popup(const QRect& globalRect, int row) {
    setGeometry(globalRect);
    list_->setCurrentRow(row);
    show();
    list_->setFocus(Qt::PopupFocusReason);
}

void CComboboxListboxDlg::mousePressEvent(QMouseEvent* event) {
    // A press outside the popup closes it. On its own combo box that press
    // must not then reach the box, which would open the popup again.
    const QPoint global = event->globalPosition().toPoint();
    if (combo_->rect().contains(combo_->mapFromGlobal(global))) setAttribute(Qt::WA_NoMouseReplay);
    hide();
}

void CComboboxListboxDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CComboboxListboxDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}
