/*
 * Builds the tray icon and its context menu, and passes clicks and menu choices on as the
 * toggleRequested and closeRequested signals. Notices go through a DesktopNotifier whose fallback
 * shows the tray's own balloon. Both notice methods pass the skin's icon path, so desktop notices
 * carry the program's icon.
 */
#include "ui/MainWindowTray.h"

#include "ui/skin/SkinFolder.h"

MainWindowTray::MainWindowTray(const QIcon& icon, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>()), icon_(new QSystemTrayIcon(icon, this)) {
    icon_->setToolTip(QStringLiteral("Zorvik助手"));
    menu_->addAction(QStringLiteral("关闭"), this, &MainWindowTray::closeRequested);
    menu_->addAction(QStringLiteral("显示"), this, &MainWindowTray::toggleRequested);
    icon_->setContextMenu(menu_.get());
    // A double click arrives as a click and then a double click: acting on
    // the click alone toggles the window once.
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) emit toggleRequested();
            });
    notifier_ = new DesktopNotifier(
        [this](const QString& title, const QString& text) {
            // The fallback balloon appears only while the icon is shown, and it lasts 2000 ms.
            if (icon_->isVisible())
                icon_->showMessage(title, text, QSystemTrayIcon::Information, 2000);
        },
        this);
}

MainWindowTray::~MainWindowTray() { icon_->hide(); }

void MainWindowTray::Show() { icon_->show(); }

void MainWindowTray::Remove() { icon_->hide(); }

bool MainWindowTray::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void MainWindowTray::ShowConvertedBalloon(const QString& name) {
    // Long names are cut: a 100-character name shows only its first 63 characters.
    notifier_->Notify(name.left(63), QStringLiteral("转码已完成"),
                      ui::SkinPath(QStringLiteral("Comm\\Icon.png")));
}

void MainWindowTray::ShowServiceNotice(bool up, const QString& text) {
    notifier_->Notify(up ? QStringLiteral("开启服务成功") : QStringLiteral("开启服务失败"), text,
                      ui::SkinPath(QStringLiteral("Comm\\Icon.png")));
}
