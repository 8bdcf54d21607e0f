/*
 * A 24-pixel icon button drawn from a strip of three skin cells. It tracks hover itself so that
 * paintEvent can pick the cell.
 */
#include "ui/COpenPathButton.h"

#include <QPainter>

#include "ui/skin/SkinFolder.h"

COpenPathButton::COpenPathButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("打开文件夹"));
}

void COpenPathButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void COpenPathButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void COpenPathButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap cells = ui::SkinPixmap(QStringLiteral("Convert\\OpenPath.png"));
    if (!cells.isNull()) {
        // Pressed wins over hover. Keyboard focus shows the hover cell, so focus stays visible.
        const int cell = isDown() ? 2 : (hovered_ || hasFocus()) ? 1 : 0;
        // The source rectangle is in the pixmap's own pixels. At ratio 2, for example, the pressed
        // cell starts at 2*24*2 = 96.
        const qreal ratio = cells.devicePixelRatio();
        painter.drawPixmap(rect(), cells,
                           QRectF(cell * kSize * ratio, 0, kSize * ratio, kSize * ratio));
    }
}
