/*
 * Base of the skinned dialogs: a frameless, always-on-top, modal tool window whose client widget
 * sits inside the ShadowFrame's margin. paintEvent draws the shadow, then moves the painter's
 * origin to the client's corner for the subclass's PaintClient. Each showing centres the dialog
 * over the owner's window, or over the primary screen's work area while that window is hidden or
 * minimised. A left press in the client's top dragBand_ rows starts a drag in WindowDrag, and
 * later moves and the release go to it as well.
 */
#include "ui/CSkinDialog.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "ui/skin/SkinFont.h"

namespace {
// Height of the dark band PaintTitleBand draws; separate from dragBand_.
constexpr int kTitleBand = 50;
}

// client_ is made in the initialiser list before frame_, which needs it; the header declares them
// in that order.
CSkinDialog::CSkinDialog(QWidget* owner, QSize client, int dragBand)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      client_(new QWidget(this)),
      frame_(*this, *client_),
      drag_(*this),
      dragBand_(dragBand) {
    // The client is sized first so Arrange fits the frame around its final size.
    client_->resize(client);
    frame_.Arrange();
    setModal(true);
}

void CSkinDialog::PaintTitleBand(QPainter& painter, const QString& title) const {
    const int width = client_->width();
    painter.fillRect(QRect(0, 0, width, kTitleBand), QColor(0x57, 0x56, 0x5B));
    painter.fillRect(QRect(0, kTitleBand, width, client_->height() - kTitleBand),
                     QColor(0xF2, 0xF3, 0xF3));
    painter.setFont(ui::SkinFont(14));
    painter.setPen(QColor(0xD3, 0xD3, 0xD4));
    painter.drawText(QRect(5, 10, 100, 30), Qt::AlignLeft | Qt::AlignTop, title);
}

void CSkinDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Paint(painter);
    // Moves the origin so PaintClient draws in client coordinates.
    painter.translate(frame_.clientRect().topLeft());
    PaintClient(painter);
}

void CSkinDialog::showEvent(QShowEvent* event) {
    // Placed before the base shows it, so the dialog appears where it belongs.
    CentreOverOwner();
    QDialog::showEvent(event);
}

void CSkinDialog::CentreOverOwner() {
    // A dialog owned by a panel centres over the panel's window.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Owner (100,100) 1000x700 has centre (599,449); a 500x300 dialog's centre is (249,149), so it
    // moves to (350,300).
    if (area.isValid()) move(area.center() - rect().center());
}

// The drag band moves the dialog (and its shadow with it).
void CSkinDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint inClient = event->position().toPoint() - frame_.clientRect().topLeft();
    // Only rows 0 to dragBand_-1 of the client start a drag; presses elsewhere go to the dialog.
    if (event->button() == Qt::LeftButton && inClient.y() >= 0 && inClient.y() < dragBand_) {
        drag_.Press(*event);
        return;
    }
    QDialog::mousePressEvent(event);
}

void CSkinDialog::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.Move(*event)) QDialog::mouseMoveEvent(event);
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Release();
    QDialog::mouseReleaseEvent(event);
}
