/*
 * Paints a skinned combo box and drives a CComboboxListboxDlg popup, whose list holds a copy of
 * the items. SetItems refills that list and keeps the current index in range. A pick in the popup
 * arrives through OnPicked, which sets the index and emits picked again. Every change of the
 * current item sends a NameChanged accessibility event, so screen readers re-read the text shown.
 * Hover, focus and open state only cause repaints, which choose the border colour.
 */
#include "ui/controls/CComboboxEx.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/controls/CComboboxListboxDlg.h"
#include "ui/controls/CMyListBox.h"
#include "ui/controls/ComboboxAccessible.h"
#include "ui/skin/SkinFont.h"

namespace {
const QColor kFill(0xFF, 0xFF, 0xFF);
const QColor kBorder(0xD6, 0xD6, 0xD6);
const QColor kActiveBorder(0xEE, 0x8E, 0x31);
const QColor kText(0x3E, 0x3D, 0x42);
const QColor kArrow(0x8E, 0x8E, 0x8E);
}  // namespace

CComboboxEx::CComboboxEx(QWidget* parent)
    : QWidget(parent), dropDown_(new CComboboxListboxDlg(this)) {
    // Registering from the constructor means the accessibility factory exists as soon as any combo
    // box does.
    ComboboxAccessible::Install();
    setFocusPolicy(Qt::StrongFocus);
    connect(dropDown_, &CComboboxListboxDlg::picked, this, &CComboboxEx::OnPicked);
    // Closing the popup repaints the box, so the active border goes away unless the box is still
    // hovered or focused.
    connect(dropDown_, &CComboboxListboxDlg::closed, this, [this] { update(); });
}

void CComboboxEx::SetItems(const QStringList& items) {
    // Any open popup is closed first, so it never shows a list that is being replaced.
    Close();
    items_ = items;
    CMyListBox* list = dropDown_->List();
    list->clear();
    list->addItems(items_);
    // A still-valid index is kept and others are clamped. With 3 items, index 5 becomes 2 and -1
    // becomes 0, so a box with no selection gets item 0; an empty list gives -1.
    current_ = items_.isEmpty() ? -1 : std::clamp(current_, 0, int(items_.size()) - 1);
    update();
    NotifyNameChanged();
}

void CComboboxEx::SetCurrentIndex(int index) {
    current_ = (index >= 0 && index < items_.size()) ? index : -1;
    update();
    NotifyNameChanged();
}

QString CComboboxEx::CurrentText() const { return current_ >= 0 ? items_[current_] : QString(); }

void CComboboxEx::Open() {
    if (IsOpen() || items_.isEmpty()) return;
    // For example, 20 items give 8 visible rows, and the list scrolls for the rest.
    const int rows = std::min(int(items_.size()), kMaxVisibleRows);
    // The popup sits directly below the box in screen coordinates and is exactly as wide as the
    // box.
    const QRect below(mapToGlobal(QPoint(0, height())),
                      QSize(width(), rows * CMyListBox::kRowHeight));
    // With no current item, the popup highlights row 0.
    dropDown_->Popup(below, std::max(current_, 0));
    update();
}

void CComboboxEx::Close() {
    // Hiding makes the popup emit closed, and that signal repaints the box.
    if (IsOpen()) dropDown_->hide();
}

bool CComboboxEx::IsOpen() const { return dropDown_->isVisible(); }

void CComboboxEx::OnPicked(int index) {
    SetCurrentIndex(index);
    // The emitted index is the one SetCurrentIndex has already range-checked, so it may be -1.
    emit picked(current_);
}

void CComboboxEx::NotifyNameChanged() {
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
}

void CComboboxEx::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A left press toggles the popup; other mouse buttons do nothing.
    if (IsOpen())
        Close();
    else
        Open();
}

void CComboboxEx::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    // Space, F4 or Alt+Down open the list, and every other key goes to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_F4 || altDown) {
        Open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CComboboxEx::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void CComboboxEx::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void CComboboxEx::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void CComboboxEx::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void CComboboxEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kFill);
    const bool active = hovered_ || IsOpen() || hasFocus();
    painter.setPen(active ? kActiveBorder : kBorder);
    // The rectangle is shrunk by 1 px so that the pen's right and bottom edges stay inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // The arrow takes a square at the right end that is as wide as the box is high, and the text
    // stops before it. For example, a 120 by 24 box draws its text from x 5 to x 96.
    const int arrowBox = height();
    painter.setFont(ui::SkinFont(12));
    painter.setPen(kText);
    painter.drawText(QRect(5, 0, width() - 5 - arrowBox, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, CurrentText());

    // A small downward triangle centred in the square at the right end.
    const QPointF centre(width() - arrowBox / 2.0, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(centre + QPointF(-4, -2));
    arrow.lineTo(centre + QPointF(4, -2));
    arrow.lineTo(centre + QPointF(0, 2.5));
    arrow.closeSubpath();
    // Antialiasing is switched on only now, so the rectangle border drawn earlier stays crisp.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, kArrow);
}
