#include "app/HeadlessApp.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <csignal>
#include <cstdio>

#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "library/LibraryToasts.h"
#include "transcode/ConvertEvents.h"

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

QString AbsolutePath(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath();
}

}  // namespace

HeadlessApp::HeadlessApp(const CommandLine& options) : options_(options) {}

HeadlessApp::~HeadlessApp() {
    // Conversions stop as at exit and the conversion list is saved; then the
    // shutdown sequence: log writer, service threads, descriptor files.
    panel_.reset();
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

    panel_ = std::make_unique<MainPanelModel>(service, *this);
    panel_->Start();
    const auto& library = panel_->library();
    for (int i = 0; i < library.count(); ++i) {
        const library::VideoEntry& entry = library.at(i);
        Print("library " + std::to_string(i + 1) + ": " + entry.path.toStdString() +
              (entry.state == library::VS_CONVERTED ? " (converted)" : ""));
    }

    QStringList adds;
    for (const std::string& file : options_.add) adds << AbsolutePath(file);
    for (const std::string& file : options_.convert) {
        const QString path = AbsolutePath(file);
        if (!adds.contains(path)) adds << path;
        pendingConversions_ << path;
    }
    if (!adds.isEmpty()) panel_->Add(adds);
    ConvertWhenReady();
    return true;
}

// Hands every --convert file whose entry has finished loading to the queue.
void HeadlessApp::ConvertWhenReady() {
    if (!panel_) return;
    auto& library = panel_->library();
    QStringList ready;
    for (int i = 0; i < library.count(); ++i) {
        const library::VideoEntry& entry = library.at(i);
        // An unreadable file (no duration) is about to be removed instead.
        if (entry.ready && !entry.duration.isEmpty() && entry.state != library::VS_CONVERTED &&
            pendingConversions_.contains(entry.path))
            ready << entry.path;
    }
    if (ready.isEmpty()) return;
    for (const QString& path : ready) pendingConversions_.removeAll(path);
    if (panel_->Convert(ready) != 1)
        Print("nothing handed to conversion (converted before, already queued or missing): " +
              ready.join(", ").toStdString());
}

void HeadlessApp::Toast(int code, const QString& file, const QString& why) {
    std::string line = "refused " + file.toStdString() + ": " + library::ToastText(code).toStdString();
    if (!why.isEmpty()) line += " (" + why.toStdString() + ")";
    Print(line);
    // A file already in the library is still converted once it is loaded.
    if (code != library::kToastFileExists) pendingConversions_.removeAll(file);
}

void HeadlessApp::EntryChanged(const library::VideoEntry& entry) {
    if (entry.ready && !reported_.contains(entry.id)) {
        reported_.insert(entry.id);
        if (entry.state == library::VS_MISSING) {
            Print("missing " + entry.path.toStdString());
        } else if (!entry.digest.isEmpty() && !entry.duration.isEmpty()) {
            // An unreadable file (no duration) is reported by its removal.
            Print(std::string(entry.published ? "loaded " : "published ") +
                  entry.digest.toStdString() + " " + entry.path.toStdString() + " (" +
                  entry.duration.toStdString() + " ms, " + entry.width.toStdString() + "x" +
                  entry.height.toStdString() + ")");
        }
    }
    // Not from inside the library's own notification: the hand-off changes
    // the entries the library may be walking.
    if (!pendingConversions_.isEmpty())
        QMetaObject::invokeMethod(this, [this] { ConvertWhenReady(); }, Qt::QueuedConnection);
}

void HeadlessApp::EntryRemoved(const QString& path) {
    Print("removed " + path.toStdString() + ": not a readable video");
    pendingConversions_.removeAll(path);
}

void HeadlessApp::TaskProgress(const transcode::ConvertTask& task, int percent) {
    Print("converting " + std::to_string(percent) + "% " + task.sourcePath.toStdString());
}

void HeadlessApp::TaskEvent(int code, const QString& sourcePath, const QString& outputPath) {
    switch (code) {
        case transcode::kConvertWaiting:
            Print("conversion waiting " + sourcePath.toStdString());
            break;
        case transcode::kConvertStarted:
            Print("conversion started " + sourcePath.toStdString());
            break;
        case transcode::kConvertFinished:
            Print("converted " + sourcePath.toStdString() + " -> " + outputPath.toStdString());
            break;
        case transcode::kConvertFailed:
            Print("conversion failed " + sourcePath.toStdString());
            break;
        case transcode::kConvertInterrupted:
            Print("conversion interrupted " + sourcePath.toStdString());
            break;
        default:
            break;
    }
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
    if (type == messages::WM_FILE_STATUS_SOURCE || type == messages::WM_FILE_STATUS_CONVERTED) {
        const auto* message = static_cast<messages::AppMessage*>(event);
        Print(std::string("list ") + (type == messages::WM_FILE_STATUS_SOURCE ? "1" : "2") + " file " +
              (message->wParam() ? "present" : "missing") + ": " +
              message->lText.toStdString());
        return true;
    }
    return QObject::event(event);
}

}  // namespace app
