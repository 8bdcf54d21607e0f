#pragma once

#include <QString>

#include "ui/CSkinDialog.h"

namespace app {
class UpdateFlow;
}
class CMyProgressBar;
class QLabel;

// The update download: the skin's banner, a progress bar and one status
// line, with the skin's shadow. It follows an UpdateFlow's download and
// closes itself when the download ended (accepted when the installer is
// complete, rejected otherwise). Until then it cannot be closed: Esc, Enter
// and the window manager's close do nothing, and it offers no cancel.
//
// Open it from UpdateFlow::downloadStarted, modally (exec or open); the
// flow, not the dialog, owns the download's thread.
class CDownLoadDlg : public CSkinDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 460;
    static constexpr int kClientHeight = 310;

    CDownLoadDlg(QWidget* owner, app::UpdateFlow& flow);

    // The download's address and version, for the accessible description.
    void SetUpdateInfo(const QString& url, const QString& version);

    // 0..100; 100 switches the status line to "升级文件下载完毕".
    void SetProgress(int percent);
    // The download ended: the dialog closes.
    void Finish(bool complete);

    bool running() const { return running_; }
    QString statusText() const;
    CMyProgressBar& progressBar() { return *progress_; }

    // Hands a downloaded installer to the desktop, which opens it with the
    // program the user chose for its type; the default opener of the flow.
    static bool OpenInstaller(const QString& path);

public slots:
    void reject() override;

protected:
    void PaintClient(QPainter& painter) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CMyProgressBar* progress_;  // children of the client area
    QLabel* status_;
    bool running_;
    bool done_ = false;  // the progress reached 100
};
