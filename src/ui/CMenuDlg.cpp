/*
 * Draws and drives the popup list. SetItems lays rows out top to bottom, mouse moves and arrow
 * keys move a 1-based hover index, and a left release or Enter picks a row through Pick, which
 * hides the popup before emitting picked. Hiding resets the hover index, so a reopened popup
 * starts with nothing highlighted. Except for type 2, the popup also hides when its window is
 * deactivated or the application stops being active. Screen readers get a reorder event on new
 * items and a focus event, naming the 0-based child, on each highlighted row.
 */
#include "ui/CMenuDlg.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/MenuAccessible.h"
#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

namespace {

const QColor kGutter(0xE9, 0xE9, 0xE9);
const QColor kBody(0xF8, 0xF8, 0xF8);
const QColor kHover(0xEE, 0x8E, 0x31);
const QColor kText = QColor::fromRgba(0xFF3E3D42);
const QColor kHoverText(0xFF, 0xFF, 0xFF);
const QColor kBorder = QColor::fromRgba(0xFFD6D6D6);

// The text sits 3 pixels below its row's top, in a 100 x 20 box.
constexpr int kTextTop = 3;
constexpr int kTextWidth = 100;
constexpr int kTextHeight = 20;

}  // namespace

CMenuDlg::CMenuDlg(int menuType, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), menuType_(menuType) {
    MenuAccessible::Install();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("菜单"));
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // This covers the switch to another program; event() covers the deactivation of
                // the popup's own window.
                if (state != Qt::ApplicationActive && HidesOnDeactivation() && isVisible()) hide();
            });
}

void CMenuDlg::SetItems(const QStringList& texts) {
    items_.clear();
    items_.reserve(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        items_.push_back({texts[i], QRect(0, kRowHeight * i, kItemWidth, kRowHeight)});
    hover_ = 0;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

void CMenuDlg::SetCurrentSelection(const QString& text) {
    current_ = text;
    update();
}

int CMenuDlg::ItemAt(QPoint point) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].rect.contains(point)) return i;
    return -1;
}

void CMenuDlg::SetHoverIndex(int index) {
    // An index outside 0..size() is treated as none; ItemAt's -1 arrives here as 0 through the
    // caller's + 1.
    if (index < 0 || index > items_.size()) index = 0;
    if (index == hover_) return;
    hover_ = index;
    update();
    if (hover_ > 0 && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(hover_ - 1);
        QAccessible::updateAccessibility(&focus);
    }
}

void CMenuDlg::Pick(int index) {
    // An out-of-range index does nothing and leaves the popup open. Examples are -1 from a release
    // off any row, or Enter with nothing highlighted.
    if (index < 0 || index >= items_.size()) return;
    const QString text = items_[index].text;
    current_ = text;
    // Hidden first: whatever the owner does with the pick, it finds the
    // popup closed.
    hide();
    emit picked(menuType_, rowKey_, text);
}

// Types 2 and 3 get a 17-pixel gutter and the others 24; the text starts 2 pixels to its right.
int CMenuDlg::GutterWidth() const { return menuType_ == 2 || menuType_ == 3 ? 17 : 24; }

void CMenuDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int gutter = GutterWidth();
    painter.fillRect(0, 0, gutter, height(), kGutter);
    painter.fillRect(gutter, 0, width() - gutter, height(), kBody);

    const QPixmap check = ui::SkinPixmap(QStringLiteral("Comm\\Select.png"));
    const QSize checkSize = check.deviceIndependentSize().toSize();
    painter.setFont(ui::SkinFont(12));
    for (int i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const int top = item.rect.top();
        // hover_ is 1-based, so row i is highlighted when hover_ equals i + 1.
        const bool hovered = hover_ == i + 1;
        if (hovered) painter.fillRect(0, top, width(), kRowHeight, kHover);
        painter.setPen(hovered ? kHoverText : kText);
        painter.drawText(QRect(gutter + 2, top + kTextTop, kTextWidth, kTextHeight),
                         Qt::AlignLeft | Qt::AlignTop, item.text);
        if (menuType_ != 4 && !check.isNull() && item.text == current_) {
            // Centred in the gutter beside its row.
            const QRect cell(0, top, gutter, kRowHeight);
            QRect mark(QPoint(0, 0), checkSize);
            mark.moveCenter(cell.center());
            painter.drawPixmap(mark, check);
        }
    }

    painter.setPen(QPen(kBorder, 1));
    painter.setBrush(Qt::NoBrush);
    // The border is drawn last, over the rows, and shrunk by one so that the right and bottom
    // lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool CMenuDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && HidesOnDeactivation()) hide();
    return QWidget::event(event);
}

void CMenuDlg::mouseMoveEvent(QMouseEvent* event) {
    SetHoverIndex(ItemAt(event->position().toPoint()) + 1);
    QWidget::mouseMoveEvent(event);
}

void CMenuDlg::leaveEvent(QEvent* event) {
    SetHoverIndex(0);
    QWidget::leaveEvent(event);
}

void CMenuDlg::mousePressEvent(QMouseEvent* event) {
    // A press outside closes the popup (the base class does that). On the
    // anchor, that press must not then reach the anchor and reopen it.
    if (anchor_ && !rect().contains(event->position().toPoint())) {
        const QPoint global = event->globalPosition().toPoint();
        // The anchor's rectangle is tested in the anchor's own coordinates. Qt::WA_NoMouseReplay
        // stops Qt from replaying the closing press to the widget under it.
        if (anchor_->rect().contains(anchor_->mapFromGlobal(global)))
            setAttribute(Qt::WA_NoMouseReplay);
    }
    QWidget::mousePressEvent(event);
}

void CMenuDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release picks, so a right click, or a drag that ends off the rows, changes
    // nothing.
    if (event->button() == Qt::LeftButton) Pick(ItemAt(event->position().toPoint()));
    QWidget::mouseReleaseEvent(event);
}

void CMenuDlg::keyPressEvent(QKeyEvent* event) {
    const int count = int(items_.size());
    switch (event->key()) {
        case Qt::Key_Down:
            // Down wraps: with 3 rows, hover 0 goes to 1, and 3 goes back to 1 (3 % 3 + 1).
            if (count > 0) SetHoverIndex(hover_ % count + 1);
            break;
        case Qt::Key_Up:
            // Up from none or from the first row goes to the last: with 3 rows, 1 goes to 3.
            if (count > 0) SetHoverIndex(hover_ <= 1 ? count : hover_ - 1);
            break;
        case Qt::Key_Home:
            if (count > 0) SetHoverIndex(1);
            break;
        case Qt::Key_End:
            if (count > 0) SetHoverIndex(count);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With nothing highlighted this is Pick(-1), which does nothing.
            Pick(hover_ - 1);
            break;
        case Qt::Key_Escape:
            hide();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void CMenuDlg::hideEvent(QHideEvent* event) {
    // Cleared directly rather than through SetHoverIndex, so a hidden popup causes no repaint or
    // accessibility event.
    hover_ = 0;
    QWidget::hideEvent(event);
}
