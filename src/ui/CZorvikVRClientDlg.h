#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "ui/NameClashAsker.h"
#include "ui/frame/ShadowFrame.h"
#include "ui/frame/WindowDrag.h"

class CLeftMenuDlg;
class CNotifyMsgDlg;
class CRightVideoDlg;
class MainWindowTray;
namespace app {
class UpdateFlow;
}

// The program's window: 972x630 without a system frame, the skin's shadow
// around it, the left menu and the main panel inside, the tray icon beside.
// It owns the program's composition: made in Start, ended when it goes.
class CZorvikVRClientDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 972;
    static constexpr int kClientHeight = 630;

    explicit CZorvikVRClientDlg(const app::CommandLine& options);
    ~CZorvikVRClientDlg() override;

    // The start-up sequence up to the first showing; false when the program
    // cannot run at all.
    bool Start();

    // The close button, the tray's "关闭" and the window manager's close:
    // asks, hides or quits as ExitWndType says.
    void CloseCommand();
    // Hides the window to the tray; without a tray it minimises instead, so
    // the window can always be found again.
    void HideToTray();
    // The tray's click and "显示": a window on screen hides, a hidden or
    // minimised one comes back in front.
    void ToggleFromTray();
    // Stops the conversions and ends the program; the shutdown sequence runs
    // when the event loop has ended and this window goes.
    void Quit();
    // Files a later copy of the program was started with: the window comes
    // to the front and they are added as files named on the command line.
    void OpenHandedOver(const QStringList& paths);

    QRect clientRect() const { return frame_.clientRect(); }
    bool exitAllowed() const { return exitAllowed_; }
    app::Program& program() { return *program_; }
    CRightVideoDlg& panel() { return *panel_; }
    // The exit question while it is open, else null.
    CNotifyMsgDlg* exitQuestion() const { return exitQuestion_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ConnectCore();
    void AddFromCommandLine();
    void ConnectUpdates();
    void ReportFirstPaint();

    app::CommandLine options_;
    std::unique_ptr<app::Program> program_;
    QWidget* client_;  // children of this
    ui::ShadowFrame frame_;
    ui::WindowDrag drag_;
    CLeftMenuDlg* leftMenu_ = nullptr;
    CRightVideoDlg* panel_ = nullptr;
    MainWindowTray* tray_;
    app::UpdateFlow* updates_ = nullptr;  // child of this
    NameClashAsker clashAsker_;
    CNotifyMsgDlg* exitQuestion_ = nullptr;
    bool exitAllowed_ = false;
    bool painted_ = false;
};
