#include "ui/CUpdateNoticeDlg.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kTitleBand = 50;

}  // namespace

CUpdateNoticeDlg::CUpdateNoticeDlg(QWidget* owner, const QString& text)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      client_(new QWidget(this)),
      frame_(*this, *client_),
      drag_(*this),
      message_(text) {
    client_->resize(kClientWidth, kClientHeight);
    frame_.Arrange();
    setModal(true);
    setWindowTitle(QStringLiteral("提示"));
    setAccessibleName(windowTitle());
    setAccessibleDescription(message_);

    auto* close = new CKbcButton(client_);
    close->SetImage(QStringLiteral("Msg\\Close.png"), QString());
    close->SetBackgroundStyle(3);  // on the dark title band
    close->move(420, 4);
    close->SetSize(24, 24);
    close->SetHandCursor(true);
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);

    auto* ok = new CKbcButton(client_);
    ok->SetImage(QStringLiteral("Msg\\Button.png"), QStringLiteral("确定"));
    ok->SetKind(3);
    ok->SetBackgroundStyle(1);
    ok->move(350, 152);
    ok->SetSize(90, 30);
    ok->SetHandCursor(true);
    connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

void CUpdateNoticeDlg::showEvent(QShowEvent* event) {
    CentreOverOwner();
    QDialog::showEvent(event);
    // Screen readers announce the message as they would a message box's.
    QAccessibleEvent shown(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
}

// Over the owner while it is on screen, else in the middle of the screen.
void CUpdateNoticeDlg::CentreOverOwner() {
    QWidget* owner = parentWidget();
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
}

void CUpdateNoticeDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Paint(painter);
    painter.translate(frame_.clientRect().topLeft());
    painter.fillRect(QRect(0, 0, kClientWidth, kTitleBand), QColor(0x57, 0x56, 0x5B));
    painter.fillRect(QRect(0, kTitleBand, kClientWidth, kClientHeight - kTitleBand),
                     QColor(0xF2, 0xF3, 0xF3));
    painter.setFont(ui::SkinFont(14));
    painter.setPen(QColor(0xD3, 0xD3, 0xD4));
    painter.drawText(QRect(5, 10, 100, 30), Qt::AlignLeft | Qt::AlignTop, windowTitle());
    painter.setFont(ui::SkinFont(16));
    painter.setPen(QColor(0x5B, 0x5C, 0x62));
    painter.drawText(QRect(20, kTitleBand, kClientWidth - 40, 92),
                     Qt::AlignCenter | Qt::TextWordWrap, message_);
}

void CUpdateNoticeDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

// The title band drags the dialog (and its shadow with it).
void CUpdateNoticeDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint inClient = event->position().toPoint() - frame_.clientRect().topLeft();
    if (event->button() == Qt::LeftButton && inClient.y() >= 0 && inClient.y() < kTitleBand) {
        drag_.Press(*event);
        return;
    }
    QDialog::mousePressEvent(event);
}

void CUpdateNoticeDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.Move(*event)) QDialog::mouseMoveEvent(event);
}

void CUpdateNoticeDlg::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Release();
    QDialog::mouseReleaseEvent(event);
}
