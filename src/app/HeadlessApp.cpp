#include "app/HeadlessApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>

#include "app/AppMessage.h"
#include "app/Messages.h"
#include "platform/CodePage.h"

namespace app {
namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

const char* AddResultText(int result) {
    switch (result) {
        case conservice::Service::kListFull:
            return "the list is full (35 files)";
        case conservice::Service::kInvalid:
            return "invalid path or name longer than 60 bytes";
        default:
            return "refused";
    }
}

}  // namespace

HeadlessApp::HeadlessApp(const CommandLine& options) : options_(options) {}

HeadlessApp::~HeadlessApp() {
    // The shutdown sequence: log writer, service threads, descriptor files.
    core_.reset();
    Print("stopped");
}

bool HeadlessApp::Start() {
    WatchSignals();
    core_ = std::make_unique<AppCore>(this);
    const AppCore::StartReport started = core_->Start(options_.ip);
    auto& service = core_->service();
    if (started.address.empty()) {
        Print("no IPv4 address found; the LAN service is not started");
    } else {
        Print(std::string(started.started ? "开启服务成功" : "开启服务失败") + " " +
              started.address);
        // The threads report through the flags whether their sockets opened.
        constexpr auto kBoth =
            conservice::Service::FLAG_UDP_RUNNING | conservice::Service::FLAG_HTTP_RUNNING;
        for (int i = 0; i < 20 && started.started && service.Flags() != kBoth; ++i)
            QThread::msleep(50);
        const auto flags = service.Flags();
        Print("address " + started.address + " tcp 11718 " +
              ((flags & conservice::Service::FLAG_UDP_RUNNING) ? "up" : "down") + ", http 11717 " +
              ((flags & conservice::Service::FLAG_HTTP_RUNNING) ? "up" : "down"));
    }
    Print("catalogue: " + std::to_string(started.descriptorsLoaded) +
          " descriptor(s) loaded, list 1: " + std::to_string(service.FileCount(1)) +
          ", list 2: " + std::to_string(service.FileCount(2)));
    for (const std::string& file : options_.add) Publish(file);
    return true;
}

void HeadlessApp::Publish(const std::string& file) {
    const QFileInfo info(QString::fromStdString(file));
    const std::string absolute = info.absoluteFilePath().toStdString();
    if (!info.isFile()) {
        Print("refused " + absolute + ": no such file");
        return;
    }
    const auto narrow = platform::NativeToNarrow(absolute);
    if (!narrow) {
        Print("refused " + absolute + ": not representable in the code page " +
              platform::NarrowCodePage());
        return;
    }
    std::string digest;
    const int result = core_->service().AddFile(*narrow, 1, &digest);
    if (result != conservice::Service::kAdded) {
        Print("refused " + absolute + ": " + AddResultText(result));
        return;
    }
    Print("published " + digest + " " + absolute);
}

void HeadlessApp::WatchSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        std::perror("socketpair");
        return;
    }
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool HeadlessApp::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    if (type == WM_FILE_STATUS_SOURCE || type == WM_FILE_STATUS_CONVERTED) {
        const auto* message = static_cast<AppMessage*>(event);
        Print(std::string("list ") + (type == WM_FILE_STATUS_SOURCE ? "1" : "2") + " file " +
              (message->wParam() ? "present" : "missing") + ": " +
              message->lText.toStdString());
        return true;
    }
    return QObject::event(event);
}

}  // namespace app
