/*
 * A skinned modal confirmation dialog whose kind, fixed at construction, picks the title, the
 * message and the answer buttons. Every button goes through Answer, which stores its code and ends
 * exec() with it. Esc answers 42 the same way, and closeEvent makes 42 the result when no button
 * has been pressed. PaintClient draws the title band and lays out the message in a different box
 * for each kind.
 */
#include "ui/CNotifyMsgDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextOption>

#include "ui/controls/CKbcButton.h"
#include "ui/skin/SkinFont.h"

namespace {

constexpr int kTitleBand = 50;
// Button slots shared by all kinds; the single-button notice uses only the right one.
constexpr QPoint kRightSlot(350, 252);
constexpr QPoint kLeftSlot(242, 252);

QTextOption NoticeLayout() {
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

CNotifyMsgDlg::CNotifyMsgDlg(QWidget* owner, int kind, const QString& text)
    : CSkinDialog(owner, QSize(kClientWidth, kClientHeight), kTitleBand), kind_(kind) {
    // The close button answers 42, the same code as Esc and a window-manager close.
    CKbcButton* close =
        MakeButton(QStringLiteral("Msg\\Close.png"), QString(), 0, QPoint(420, 4), 42);
    close->SetSize(24, 24);
    close->SetBackgroundStyle(3);  // on the dark title band
    close->setAccessibleName(QStringLiteral("关闭"));

    // Any kind other than 4 or 5 falls through to the exit question.
    if (kind_ == kNameClash) {
        title_ = QStringLiteral("重名任务");
        // The file name goes in as text, never as a format of its own.
        message_ = QStringLiteral("发现《") + text +
                   QStringLiteral("》同名文件，点击继续将保存为两个文件");
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("继续"), 3, kRightSlot, 30);
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("跳过"), 3, kLeftSlot, 31);
    } else if (kind_ == kNotice) {
        title_ = QStringLiteral("提示");
        message_ = text;
        MakeButton(QStringLiteral("Msg\\Button.png"), QStringLiteral("确定"), 3, kRightSlot, 50);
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
    auto* button = new CKbcButton(client());
    button->SetImage(picture, caption);
    button->SetKind(kind);
    button->SetBackgroundStyle(1);
    button->move(place);
    button->SetSize(90, 30);
    button->SetHandCursor(true);
    // The answer is captured by value, so each button's lambda ends the dialog with its own code.
    connect(button, &QAbstractButton::clicked, this, [this, answer] { Answer(answer); });
    return button;
}

void CNotifyMsgDlg::Answer(int answer) {
    answer_ = answer;
    // done() hides the dialog and makes exec() return this answer.
    done(answer);
}

void CNotifyMsgDlg::PaintClient(QPainter& painter) {
    PaintTitleBand(painter, title_);
    painter.setFont(ui::SkinFont(16));
    painter.setPen(QColor(0x5B, 0x5C, 0x62));
    // The name-clash text is centred and wrapped in a narrow box, the notice fills a tall box, and
    // the exit question sits on one line at a fixed spot.
    if (kind_ == kNameClash)
        painter.drawText(QRect(110, 100, 250, 90), Qt::AlignCenter | Qt::TextWordWrap, message_);
    else if (kind_ == kNotice)
        // Words stay whole; only a path longer than the line is broken.
        painter.drawText(QRectF(30, 66, 400, 176), message_, NoticeLayout());
    else
        painter.drawText(QRect(160, 140, 300, 40), Qt::AlignLeft | Qt::AlignTop, message_);
}

void CNotifyMsgDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Answer(42);
        return;
    }
    QDialog::keyPressEvent(event);
}

void CNotifyMsgDlg::closeEvent(QCloseEvent* event) {
    // A zero answer means no button was pressed, so closing by the window manager reports 42; an
    // answer already given is kept.
    if (answer_ == 0) answer_ = 42;
    setResult(answer_);
    QDialog::closeEvent(event);
}
