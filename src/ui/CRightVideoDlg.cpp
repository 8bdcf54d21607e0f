#include "ui/CRightVideoDlg.h"

#include <QPainter>

#include "ui/CMsgBoxDlg.h"
#include "ui/controls/CKbcButton.h"

namespace {

CKbcButton* MakeWindowButton(QWidget* parent, const QString& picture, const QString& name) {
    auto* button = new CKbcButton(parent);
    button->SetImage(picture, QString());
    button->setAccessibleName(name);
    button->SetBackgroundStyle(2);
    button->SetSize(18, 18);
    button->SetHandCursor(true);
    return button;
}

}  // namespace

CRightVideoDlg::CRightVideoDlg(QWidget* parent)
    : QWidget(parent),
      minimise_(MakeWindowButton(this, QStringLiteral("Comm\\Min.png"), QStringLiteral("最小化"))),
      close_(MakeWindowButton(this, QStringLiteral("Comm\\Close.png"), QStringLiteral("关闭"))),
      toast_(new CMsgBoxDlg(this)) {
    connect(minimise_, &QAbstractButton::clicked, this, &CRightVideoDlg::minimiseRequested);
    connect(close_, &QAbstractButton::clicked, this, &CRightVideoDlg::closeRequested);
}

void CRightVideoDlg::ShowToast(int code) { toast_->Show(code); }

void CRightVideoDlg::resizeEvent(QResizeEvent*) {
    minimise_->move(width() - 66, 16);
    close_->move(width() - 36, 16);
}

void CRightVideoDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    painter.fillRect(QRect(0, 0, w, 50), QColor(0xF8, 0xF8, 0xF8));
    painter.fillRect(QRect(0, 50, w, height() - 50), QColor(0xF2, 0xF3, 0xF3));
    painter.setPen(QColor(0xDD, 0xDD, 0xDD));
    painter.drawLine(0, 50, w - 2, 50);
}
