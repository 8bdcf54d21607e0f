#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "ui/DesktopNotifier.h"

// The main window's notification-area icon: tooltip "Zorvik助手", a click
// toggles the window, the menu offers "关闭" and "显示", and finished
// conversions are announced. Where the desktop has no tray, Available() is
// false and the window minimises instead of hiding.
class MainWindowTray : public QObject {
    Q_OBJECT
public:
    MainWindowTray(const QIcon& icon, QObject* parent);
    ~MainWindowTray() override;

    void Show();
    void Remove();
    bool Available() const;

    // "转码已完成" with the video's name as the title (at most 63 characters).
    void ShowConvertedBalloon(const QString& name);
    // The LAN service could not bind its ports (`up` false, `text` which
    // and why), or came up after that (`up` true, `text` its address).
    void ShowServiceNotice(bool up, const QString& text);

signals:
    void toggleRequested();
    void closeRequested();

private:
    std::unique_ptr<QMenu> menu_;  // not a widget child: the tray has no widget owner
    QSystemTrayIcon* icon_;        // child of this
    DesktopNotifier* notifier_;    // child of this
};
