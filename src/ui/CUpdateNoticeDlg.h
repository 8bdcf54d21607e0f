#pragma once

#include <QDialog>
#include <QString>

#include "ui/frame/ShadowFrame.h"
#include "ui/frame/WindowDrag.h"

// The update check's message box ("已是最新版", "下载失败"): the look of the
// confirmation dialog with one line and a "确定" button. "确定", the close
// button, Enter, Esc and the window manager's close all end it.
class CUpdateNoticeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 200;

    CUpdateNoticeDlg(QWidget* owner, const QString& text);

    QString message() const { return message_; }
    QRect clientRect() const { return frame_.clientRect(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CentreOverOwner();

    QWidget* client_;  // child of this; the dialog's own area
    ui::ShadowFrame frame_;
    ui::WindowDrag drag_;
    QString message_;
};
