#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QEvent;
class QSocketNotifier;

namespace messages {

// Hands work from any thread to the thread that owns the mailbox: Post keeps
// the function under a mutex and wakes the owner's event loop through an
// eventfd; the loop runs the functions in the order they came. Unlike a bare
// QCoreApplication::postEvent, every hand-over goes through a std::mutex, so
// ThreadSanitizer sees it too.
//
// Whoever posts must be done (joined) before the mailbox goes; functions
// still queued then are dropped unrun.
class Mailbox : public QObject {
public:
    explicit Mailbox(QObject* parent = nullptr);
    ~Mailbox() override;
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // Any thread.
    void Post(std::function<void()> work);
    // Any thread: `event` is sent to `receiver` on the owner's thread.
    // The receiver must outlive the mailbox's queue.
    void PostEvent(QObject* receiver, std::unique_ptr<QEvent> event);

private:
    void Drain();

    std::mutex mutex_;
    std::vector<std::function<void()>> queue_;  // guarded by mutex_
    int wakeFd_ = -1;                           // eventfd; -1: wake through Qt's own queue
    QSocketNotifier* notifier_ = nullptr;       // child of this
};

}  // namespace messages
