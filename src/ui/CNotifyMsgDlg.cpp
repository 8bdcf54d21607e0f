#include "ui/CNotifyMsgDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kTitleBand = 50;
constexpr QPoint kRightSlot(350, 252);
constexpr QPoint kLeftSlot(242, 252);

}  // namespace

CNotifyMsgDlg::CNotifyMsgDlg(QWidget* owner, int kind, const QString& text)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      client_(new QWidget(this)),
      frame_(*this, *client_),
      drag_(*this),
      kind_(kind) {
    client_->resize(kClientWidth, kClientHeight);
    frame_.Arrange();
    setModal(true);

    CKbcButton* close =
        MakeButton(QStringLiteral("Msg\\Close.png"), QString(), 0, QPoint(420, 4), 42);
    close->SetSize(24, 24);
    close->SetBackgroundStyle(3);  // on the dark title band
    close->setAccessibleName(QStringLiteral("关闭"));

    if (kind_ == kNameClash) {
        title_ = QStringLiteral("重名任务");
        // The file name goes in as text, never as a format of its own.
        message_ = QStringLiteral("发现《") + text +
                   QStringLiteral("》同名文件，点击继续将保存为两个文件");
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("继续"), 3, kRightSlot, 30);
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("跳过"), 3, kLeftSlot, 31);
    } else {
        title_ = QStringLiteral("退出提示");
        message_ = QStringLiteral("是否退出Zorvik助手");
        MakeButton(QStringLiteral("Msg\\RunHide.png"), QStringLiteral("后台运行"), 3, kRightSlot,
                   21);
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("完全退出"), 6, kLeftSlot, 22);
    }
    setWindowTitle(title_);
    setAccessibleName(title_);
    setAccessibleDescription(message_);
}

CKbcButton* CNotifyMsgDlg::MakeButton(const QString& picture, const QString& caption, int kind,
                                      QPoint place, int answer) {
    auto* button = new CKbcButton(client_);
    button->SetImage(picture, caption);
    button->SetKind(kind);
    button->SetBackgroundStyle(1);
    button->move(place);
    button->SetSize(90, 30);
    button->SetHandCursor(true);
    connect(button, &QAbstractButton::clicked, this, [this, answer] { Answer(answer); });
    return button;
}

void CNotifyMsgDlg::Answer(int answer) {
    answer_ = answer;
    done(answer);
}

void CNotifyMsgDlg::showEvent(QShowEvent* event) {
    CentreOverOwner();
    QDialog::showEvent(event);
}

// Over the owner while it is on screen, else in the middle of the screen.
void CNotifyMsgDlg::CentreOverOwner() {
    QWidget* owner = parentWidget();
    QRect area;
    if (owner && owner->isVisible() && !owner->isMinimized())
        area = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) move(area.center() - rect().center());
}

void CNotifyMsgDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    frame_.Paint(painter);
    painter.translate(frame_.clientRect().topLeft());
    painter.fillRect(QRect(0, 0, kClientWidth, kTitleBand), QColor(0x57, 0x56, 0x5B));
    painter.fillRect(QRect(0, kTitleBand, kClientWidth, kClientHeight - kTitleBand),
                     QColor(0xF2, 0xF3, 0xF3));
    painter.setFont(ui::SkinFont(14));
    painter.setPen(QColor(0xD3, 0xD3, 0xD4));
    painter.drawText(QRect(5, 10, 100, 30), Qt::AlignLeft | Qt::AlignTop, title_);
    painter.setFont(ui::SkinFont(16));
    painter.setPen(QColor(0x5B, 0x5C, 0x62));
    if (kind_ == kNameClash)
        painter.drawText(QRect(110, 100, 250, 90), Qt::AlignCenter | Qt::TextWordWrap, message_);
    else
        painter.drawText(QRect(160, 140, 300, 40), Qt::AlignLeft | Qt::AlignTop, message_);
}

// The title band drags the dialog (and its shadow with it).
void CNotifyMsgDlg::mousePressEvent(QMouseEvent* event) {
    const QPoint inClient = event->position().toPoint() - frame_.clientRect().topLeft();
    if (event->button() == Qt::LeftButton && inClient.y() >= 0 && inClient.y() < kTitleBand) {
        drag_.Press(*event);
        return;
    }
    QDialog::mousePressEvent(event);
}

void CNotifyMsgDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Answer(42);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNotifyMsgDlg::closeEvent(QCloseEvent* event) {
    if (answer_ == 0) answer_ = 42;
    setResult(answer_);
    QDialog::closeEvent(event);
}

void CNotifyMsgDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_.Move(*event)) QDialog::mouseMoveEvent(event);
}

void CNotifyMsgDlg::mouseReleaseEvent(QMouseEvent* event) {
    drag_.Release();
    QDialog::mouseReleaseEvent(event);
}
