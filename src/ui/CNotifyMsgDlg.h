#pragma once

#include <QString>

#include "ui/CSkinDialog.h"

class CKbcButton;

// The program's confirmation: a dark title band, one message, two answer
// buttons and a close button, with the skin's shadow. Run modally with
// exec(); answer() tells which button ended it.
//   kind 3 "退出提示": "后台运行" 21, "完全退出" 22
//   kind 4 "重名任务" about `text`: "继续" 30, "跳过" 31
//   kind 5 "提示" with `text` as the message: "确定" 50
// The close button, Esc and the window manager's close answer 42.
class CNotifyMsgDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kExitQuestion = 3;
    static constexpr int kNameClash = 4;
    static constexpr int kNotice = 5;
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 300;

    CNotifyMsgDlg(QWidget* owner, int kind, const QString& text = {});

    int answer() const { return answer_; }
    QString title() const { return title_; }
    QString message() const { return message_; }

protected:
    void PaintClient(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CKbcButton* MakeButton(const QString& picture, const QString& caption, int kind, QPoint place,
                           int answer);
    void Answer(int answer);

    int kind_;
    QString title_;
    QString message_;
    int answer_ = 0;
};
