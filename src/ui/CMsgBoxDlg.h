#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include "app/ToastFade.h"

// The toast: a small rounded panel in the middle of the screen that fades in,
// shows one line for a moment and fades out. It never takes the focus.
class CMsgBoxDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 315;
    static constexpr int kHeight = 80;

    explicit CMsgBoxDlg(QWidget* parent = nullptr);

    // Shows the text of `code`; an unknown code shows the previous text again.
    void Show(int code);

    int code() const { return code_; }
    QString text() const { return text_; }
    const app::ToastFade& fade() const { return fade_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Step();
    void Centre();

    app::ToastFade fade_;
    QTimer timer_;
    int code_ = 0;
    QString text_;
};
