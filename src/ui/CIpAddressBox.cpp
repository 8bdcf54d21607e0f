/*
 * An owner-drawn button that shows "IP: " plus the address. It paints a skin picture behind the
 * text on hover, on focus or while its list is open, and colours the text by connection state. The
 * setters only store state and schedule a repaint.
 */
#include "ui/CIpAddressBox.h"

#include <QPainter>

#include "ui/skin/SkinFolder.h"
#include "ui/skin/SkinFont.h"

CIpAddressBox::CIpAddressBox(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void CIpAddressBox::SetAddress(const QString& address) {
    setText(QStringLiteral("IP: ") + address);
    update();
}

void CIpAddressBox::SetConnected(bool connected) {
    // An unchanged state skips the repaint.
    if (connected_ == connected) return;
    connected_ = connected;
    update();
}

void CIpAddressBox::SetOpen(bool open) {
    open_ = open;
    update();
}

void CIpAddressBox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CIpAddressBox::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CIpAddressBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hovered_ || open_ || hasFocus()) {
        const QPixmap box = ui::SkinPixmap(QStringLiteral("FP\\IPCombo.png"));
        if (!box.isNull()) {
            const qreal ratio = box.devicePixelRatio();
            // The picture holds two 22-pixel rows: the top one for hover or focus, and the one
            // below it for the open list. Source coordinates are multiplied by the device pixel
            // ratio.
            const int row = open_ ? kHeight : 0;
            painter.drawPixmap(rect(), box,
                               QRectF(0, row * ratio, kWidth * ratio, kHeight * ratio));
        }
    }
    painter.setFont(ui::SkinFont(12));
    painter.setPen(connected_ ? QColor(0xF1, 0x94, 0x10) : QColor(0x3E, 0x3D, 0x42));
    painter.drawText(QRect(5, 2, kWidth - 10, kHeight - 2), Qt::AlignLeft | Qt::AlignTop, text());
}
