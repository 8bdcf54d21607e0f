#pragma once

#include <QObject>
#include <QStringList>
#include <map>
#include <memory>
#include <string>

#include "platform/HandOverListener.h"

class QSocketNotifier;

namespace app {

// The running copy's side of the hand-over: listens on the socket and
// reads later copies' messages on this thread as their bytes arrive,
// without ever waiting for one. Each good message becomes filesHandedOver
// (possibly with no files: a later copy started bare).
class HandOverReceiver : public QObject {
    Q_OBJECT
public:
    // Listens on `socketPath`; see platform::HandOverListener.
    explicit HandOverReceiver(const std::string& socketPath, QObject* parent = nullptr);
    ~HandOverReceiver() override;

    bool listening() const { return listener_.listening(); }
    QString error() const { return QString::fromStdString(listener_.error()); }

signals:
    void filesHandedOver(const QStringList& paths);
    // A message or a connection that was not taken, for the log.
    void refused(const QString& why);

private:
    struct Pending;
    void AcceptWaiting();
    void ReadFrom(int fd);
    void Drop(int fd);

    platform::HandOverListener listener_;
    QSocketNotifier* notifier_ = nullptr;  // child of this
    std::map<int, std::unique_ptr<Pending>> pending_;
};

}  // namespace app
