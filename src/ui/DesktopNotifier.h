#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Short notices through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). Each notice replaces
// the previous one. Calls never wait on the bus: when the service is missing
// or refuses, `fallback` gets the notice instead (the tray's own balloon).
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Fallback = std::function<void(const QString& title, const QString& text)>;

    explicit DesktopNotifier(Fallback fallback, QObject* parent = nullptr);

    void Notify(const QString& title, const QString& text, const QString& iconPath);

private:
    Fallback fallback_;
    quint32 lastId_ = 0;  // the notice the next one replaces
};
