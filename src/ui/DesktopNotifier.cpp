/*
 * Sends each notice to the freedesktop notification service with an asynchronous D-Bus call, so
 * the caller never blocks on the bus. When the session bus is not connected, or the reply is an
 * error, the caller's fallback gets the title and text instead. A successful reply's notification
 * id is stored in lastId_ and sent as the id to replace on the next call, so a later notice
 * replaces the earlier one; a failed call leaves lastId_ unchanged.
 */
#include "ui/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
// Passed as the expire-timeout argument of Notify, in milliseconds.
constexpr int kShownMs = 8000;
}

DesktopNotifier::DesktopNotifier(Fallback fallback, QObject* parent)
    : QObject(parent), fallback_(std::move(fallback)) {}

void DesktopNotifier::Notify(const QString& title, const QString& text, const QString& iconPath) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (fallback_) fallback_(title, text);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The arguments follow the Notify signature: application name, id to replace (0 on the first
    // call, for a new notice), icon, summary, body, no actions, no hints and the timeout.
    call << QStringLiteral("Zorvik助手") << lastId_ << iconPath << title << text << QStringList()
         << QVariantMap() << kShownMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, title, text](QDBusPendingCallWatcher* finished) {
                QDBusPendingReply<quint32> reply = *finished;
                if (reply.isError()) {
                    if (fallback_) fallback_(title, text);
                } else {
                    lastId_ = reply.value();
                }
                // Each notice creates a watcher owned by this, so it is released here once its
                // reply has been handled.
                finished->deleteLater();
            });
}
