/*
 * Turns SIGINT and SIGTERM into the stopRequested signal. Watch makes a socket pair and publishes
 * its write end to the handler through an atomic; a QSocketNotifier on the read end drains the
 * byte and emits on the event loop's thread. The destructor undoes the handlers, then closes both
 * ends.
 */
#include "app/StopSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace app {
namespace {

// The write end of the socket pair, for the handler.
std::atomic<int> signalWriteFd{-1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here.
    [[maybe_unused]] const ssize_t n = ::write(signalWriteFd.load(), &byte, 1);
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {}

StopSignals::~StopSignals() {
    // Nothing to undo when Watch was never called or its socket pair failed.
    if (pipe_[0] < 0) return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // Cleared once the default handling is back, so the handler no longer holds a descriptor that
    // is about to close.
    signalWriteFd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

bool StopSignals::Watch() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_) != 0) {
        std::perror("ZorvikVRClient: cannot watch for SIGINT and SIGTERM: socketpair");
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    signalWriteFd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(pipe_[0], &byte, 1);
        emit stopRequested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        std::perror("ZorvikVRClient: sigaction");
        return false;
    }
    return true;
}

}  // namespace app
