/*
 * Shows a single message in the skinned dialog look: the title band with "提示", the centred message
 * below it and a "确定" button. The close button, "确定", Enter, Return and Esc all end it with
 * accept, so the result is Accepted whichever way it ends. The message is also its accessible
 * description, and each showing raises an Alert event after the base class has centred the dialog.
 */
#include "ui/CUpdateNoticeDlg.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kTitleBand = 50;

}  // namespace

CUpdateNoticeDlg::CUpdateNoticeDlg(QWidget* owner, const QString& text)
    : CSkinDialog(owner, QSize(kClientWidth, kClientHeight), kTitleBand), message_(text) {
    setWindowTitle(QStringLiteral("提示"));
    setAccessibleName(windowTitle());
    setAccessibleDescription(message_);

    auto* close = new CKbcButton(client());
    close->SetImage(QStringLiteral("Msg\\Close.png"), QString());
    close->SetBackgroundStyle(3);  // on the dark title band
    // In client coordinates: 420 + 24 ends at 444, inside the 460-wide client.
    close->move(420, 4);
    close->SetSize(24, 24);
    close->SetHandCursor(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);

    auto* ok = new CKbcButton(client());
    ok->SetImage(QStringLiteral("Msg\\Button.png"), QStringLiteral("确定"));
    ok->SetKind(3);
    ok->SetBackgroundStyle(1);
    // Bottom right: it spans x 350 to 440 and y 152 to 182 of the 200-high client.
    ok->move(350, 152);
    ok->SetSize(90, 30);
    ok->SetHandCursor(true);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    // Focus starts on "确定".
    ok->setFocus();
}

void CUpdateNoticeDlg::showEvent(QShowEvent* event) {
    CSkinDialog::showEvent(event);
    // Screen readers announce the message as they would a message box's.
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

void CUpdateNoticeDlg::PaintClient(QPainter& painter) {
    PaintTitleBand(painter, windowTitle());
    painter.setFont(ui::SkinFont(16));
    painter.setPen(QColor(0x5B, 0x5C, 0x62));
    // The text box is rows 50 to 141, with 20 pixels of margin on each side: 420 wide.
    painter.drawText(QRect(20, kTitleBand, kClientWidth - 40, 92),
                     Qt::AlignCenter | Qt::TextWordWrap, message_);
}

void CUpdateNoticeDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Esc accepts here instead of the base class's reject.
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
