/*
 * Runs posted functions on the thread that owns the Mailbox. Post appends under a mutex from any
 * thread and wakes the owner through an eventfd watched by a QSocketNotifier, or through a queued
 * invokeMethod when eventfd failed. Drain takes the whole queue at once and runs it in order, so
 * several posts made before one wake-up run together.
 */
#include "messages/Mailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace messages {

Mailbox::Mailbox(QObject* parent)
    : QObject(parent), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wakeFd_ < 0) {
        // Still works, woken through Qt's event queue instead.
        std::fprintf(stderr, "ZorvikVRClient: eventfd failed (%s); posting through Qt\n",
                     std::strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(static_cast<qintptr>(wakeFd_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        // Reading resets the eventfd counter to zero, so the notifier stays quiet until the next
        // write.
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        Drain();
    });
}

Mailbox::~Mailbox() {
    // The notifier goes before its descriptor is closed.
    delete notifier_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Mailbox::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(work));
    }
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // Fails only when the counter is full, and then a wake-up is pending anyway.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    } else {
        QMetaObject::invokeMethod(
            this, [this] { Drain(); }, Qt::QueuedConnection);
    }
}

void Mailbox::PostEvent(QObject* receiver, std::unique_ptr<QEvent> event) {
    // A shared_ptr because std::function needs a copyable callable; the event is freed when the
    // posted function is destroyed after its drain.
    std::shared_ptr<QEvent> shared = std::move(event);
    Post([receiver, shared] { QCoreApplication::sendEvent(receiver, shared.get()); });
}

void Mailbox::Drain() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping lets the work run without the lock; anything posted meanwhile waits for the
        // next drain.
        work.swap(queue_);
    }
    for (const auto& item : work) item();
}

}  // namespace messages
