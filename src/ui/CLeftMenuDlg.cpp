#include "ui/CLeftMenuDlg.h"

#include <QPainter>

#include "ui/skin/SkinFolder.h"

CLeftMenuDlg::CLeftMenuDlg(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("菜单"));
}

void CLeftMenuDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x3E, 0x3D, 0x42));
    const QPixmap logo = ui::SkinPixmap(QStringLiteral("LeftMenu\\logo.png"));
    if (!logo.isNull()) {
        const qreal ratio = logo.devicePixelRatio();
        painter.drawPixmap(QRect(0, 0, kWidth, 51), logo, QRectF(0, 0, kWidth * ratio, 50 * ratio));
    }
}
