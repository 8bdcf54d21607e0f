/*
 * Accepts connections on the hand-over socket and reads each one's message piece by piece as its
 * bytes arrive. Each accepted descriptor gets a Pending record in pending_, keyed by the
 * descriptor, with its own read notifier and a one-shot timeout. The listener's notifier drives
 * AcceptWaiting, and each connection's notifier drives ReadFrom. A finished read, a failed read
 * and a timeout all end in Drop, which takes the record out of pending_ and destroys it on a later
 * turn of the event loop. A received message is emitted as filesHandedOver; failures, the
 * connection limit and timeouts are emitted as refused.
 */
#include "app/HandOverReceiver.h"

#include <QSocketNotifier>
#include <QTimer>

#include "platform/HandOverConnection.h"

namespace app {
namespace {

// A later copy sends its message at once; one that stalls is cut off, and
// only a few may be open together.
constexpr int kMessageTimeoutMs = 5000;
constexpr std::size_t kMaxPending = 8;

}  // namespace

struct HandOverReceiver::Pending {
    explicit Pending(int fd) : connection(fd) {}
    platform::HandOverConnection connection;
    // Declared after the connection: it goes first, before the socket closes.
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timer;
};

// When the listener is not listening, no notifier is made, so AcceptWaiting never runs;
// listening() and error() then report the reason.
HandOverReceiver::HandOverReceiver(const std::string& socketPath, QObject* parent)
    : QObject(parent), listener_(socketPath) {
    if (!listener_.listening()) return;
    notifier_ = new QSocketNotifier(listener_.fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandOverReceiver::AcceptWaiting);
}

HandOverReceiver::~HandOverReceiver() {
    // The notifiers go before the descriptors they watch.
    pending_.clear();
    // Deleted here because the QObject base would delete this child only after listener_, whose
    // descriptor it watches, had already been destroyed.
    delete notifier_;
}

void HandOverReceiver::AcceptWaiting() {
    // Accepts in a loop until the listener has nothing left: a negative fd with an empty refusal
    // ends the loop, while one with a refusal text reports it and moves on to the next connection.
    for (;;) {
        std::string refusal;
        const int fd = listener_.Accept(&refusal);
        if (fd < 0) {
            if (refusal.empty()) return;
            emit refused(QString::fromStdString(refusal));
            continue;
        }
        if (pending_.size() >= kMaxPending) {
            // With 8 connections already open, this one is wrapped only for the length of this
            // iteration and is not read.
            platform::HandOverConnection dropped(fd);
            emit refused(QStringLiteral("refused a hand-over: too many at once"));
            continue;
        }
        auto pending = std::make_unique<Pending>(fd);
        pending->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The lambdas capture the descriptor, not the record, so a signal that fires after Drop
        // finds nothing in pending_ and does nothing.
        connect(pending->notifier.get(), &QSocketNotifier::activated, this,
                [this, fd] { ReadFrom(fd); });
        pending->timer = std::make_unique<QTimer>();
        pending->timer->setSingleShot(true);
        connect(pending->timer.get(), &QTimer::timeout, this, [this, fd] {
            emit refused(QStringLiteral("a hand-over did not finish in time"));
            Drop(fd);
        });
        pending->timer->start(kMessageTimeoutMs);
        pending_[fd] = std::move(pending);
        // This call comes only after the record is in pending_, because ReadFrom looks the
        // descriptor up there.
        ReadFrom(fd);  // the message may be there already
    }
}

void HandOverReceiver::ReadFrom(int fd) {
    const auto found = pending_.find(fd);
    if (found == pending_.end()) return;
    platform::HandOverConnection& connection = found->second->connection;
    switch (connection.ReadAvailable()) {
        case platform::HandOverConnection::State::Reading:
            // Only part of the message has arrived: the record stays, and the timer keeps running.
            return;
        case platform::HandOverConnection::State::Failed:
            emit refused(QStringLiteral("refused a hand-over: ") +
                         QString::fromStdString(connection.error()));
            break;
        case platform::HandOverConnection::State::Received: {
            // The paths are copied first, and the signal is emitted after Drop, so the timer is
            // already stopped and the descriptor is gone from pending_ when the receivers run.
            QStringList paths;
            for (const std::string& path : connection.paths())
                paths << QString::fromStdString(path);
            Drop(fd);
            emit filesHandedOver(paths);
            return;
        }
    }
    Drop(fd);
}

void HandOverReceiver::Drop(int fd) {
    const auto found = pending_.find(fd);
    // An unknown descriptor is ignored, so a second Drop for the same connection does nothing.
    if (found == pending_.end()) return;
    // Not from inside the notifier's or the timer's own signal.
    std::unique_ptr<Pending> pending = std::move(found->second);
    pending_.erase(found);
    pending->notifier->setEnabled(false);
    pending->timer->stop();
    // The record is kept alive by this empty zero-delay callback and destroyed when it runs, which
    // happens after the current signal has returned.
    QTimer::singleShot(0, this, [doomed = std::shared_ptr<Pending>(std::move(pending))] {});
}

}  // namespace app
