#pragma once

#include <QString>

#include "ui/CSkinDialog.h"

// The update check's message box ("已是最新版", "下载失败"): the look of the
// confirmation dialog with one line and a "确定" button. "确定", the close
// button, Enter, Esc and the window manager's close all end it.
class CUpdateNoticeDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 200;

    CUpdateNoticeDlg(QWidget* owner, const QString& text);

    QString message() const { return message_; }

protected:
    void PaintClient(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString message_;
};
