/*
 * Runs the program without windows. Start builds a Program, with this object as its window-message
 * receiver, and connects the service reports and the library's and queue's signals to lines
 * printed on standard output. It then lists the library and adds the --add and --convert files.
 * The --convert paths wait in pendingConversions_ until their library entry has loaded:
 * ConvertWhenReady runs once at start and again, queued, after every entry change while anything
 * is still pending. File-status messages posted to this object arrive through event(). Every line
 * goes through Print.
 */
#include "app/HeadlessApp.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "library/LibraryToasts.h"
#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "qr/PlayPageUrl.h"
#include "qr/QrMatrix.h"
#include "qr/QrText.h"

namespace app {
namespace {

void Print(const std::string& line) {
    // Each line is flushed at once, so a pipe or a log file sees every report as it happens.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The browser page's address, and its QR code for a phone to scan off the
// terminal. Colours only when a terminal reads it: a log or a pipe gets plain
// characters, drawn for the usual light text on a dark ground.
void PrintPlayPage(const std::string& address) {
    const std::string url = qr::PlayPageUrl(address);
    Print("play page " + url);
    const auto code = qr::QrMatrix::Encode(url);
    // If the address cannot be encoded as a QR code, only the text line is printed.
    if (!code) return;
    const qr::TextInk ink =
        ::isatty(STDOUT_FILENO) ? qr::TextInk::Colours : qr::TextInk::LightOnDark;
    std::fputs(qr::QrText(*code, ink).c_str(), stdout);
    std::fflush(stdout);
}

QString AbsolutePath(const std::string& file) {
    // Relative paths are resolved against the current directory, so a file named both by --add and
    // by --convert compares equal and is added only once.
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath();
}

}  // namespace

HeadlessApp::HeadlessApp(const CommandLine& options) : options_(options) {}

HeadlessApp::~HeadlessApp() {
    // The shutdown sequence: conversions stop as at exit and the lists are
    // written, then the service, then the log writer.
    program_.reset();
    // Printed after program_ is gone, so it follows every line the shutdown produced.
    Print("stopped");
}

bool HeadlessApp::Start() {
    // Nothing is built if the stop signals cannot be watched; once they are, SIGINT or SIGTERM
    // ends the event loop, and the destructor then shuts down.
    if (!stopSignals_.Watch()) return false;
    connect(&stopSignals_, &StopSignals::stopRequested, qApp, &QCoreApplication::quit);
    // Where this copy found its installed files and keeps its own: an
    // installed copy must never write beside its executable.
    const std::string resources = platform::ResourceDir();
    Print("program files " + resources +
          (platform::PathExists(resources + "/SkinRes") ? " (skin found)" : " (no skin)") +
          ", data home " + platform::DataHome());
    // This object is the Program's main window, so the file-status messages of published files are
    // delivered to event() below.
    program_ = std::make_unique<Program>(this);
    connect(program_.get(), &Program::serviceReady, this,
            [this](const QString& address, quint32 flags, const QString& why) {
                using conservice::Service;
                // This can arrive more than once for an address: an empty `why` means both ports
                // opened.
                Print("address " + address.toStdString() + " tcp 11718 " +
                      ((flags & Service::FLAG_UDP_RUNNING) ? "up" : "down") + ", http 11717 " +
                      ((flags & Service::FLAG_HTTP_RUNNING) ? "up" : "down"));
                if (why.isEmpty()) Print("开启服务成功 " + address.toStdString());
                // Once per address, as soon as the page can be fetched: a
                // port bound on a later try reports again.
                if ((flags & Service::FLAG_HTTP_RUNNING) && address != playPageShown_) {
                    playPageShown_ = address;
                    // For example, if HTTP fails at first, no page is printed; when a retry binds
                    // it, the flags gain FLAG_HTTP_RUNNING, the address still differs from the
                    // empty playPageShown_, and the page is printed once.
                    PrintPlayPage(address.toStdString());
                }
            });
    connect(program_.get(), &Program::serviceNotice, this, [](bool up, const QString& text) {
        // Recoveries (up true) print nothing here, because serviceReady prints the success line.
        if (!up) Print("开启服务失败: " + text.toStdString());
    });
    // An empty options_.ip lets Program choose the first adapter address.
    const Program::StartReport started = program_->Start(options_.ip);
    for (const std::string& problem : started.settingsProblems) Print(problem);
    for (const std::string& problem : started.problems) Print(problem);
    // The checks go in order: a missing address is reported ahead of a folder problem, and a
    // failed start is reported only when neither applies.
    if (started.address.empty()) {
        Print("no IPv4 address found; the LAN service is not started");
    } else if (!started.folderProblem.empty()) {
        Print("the LAN service is not started: nothing could be published");
    } else if (!started.started) {
        // Once started, the service's own report says whether it listens.
        Print("开启服务失败 " + started.address);
    }
    auto& service = program_->service();
    Print("catalogue: " + std::to_string(started.descriptorsLoaded) +
          " descriptor(s) loaded, list 1: " + std::to_string(service.FileCount(1)) +
          ", list 2: " + std::to_string(service.FileCount(2)));

    MainPanelModel& panel = program_->panel();
    // Connected before any --add file is added, so the toasts and entry changes those files cause
    // are printed.
    Connect(panel.library(), panel.queue());
    const auto& library = panel.library();
    for (int i = 0; i < library.count(); ++i) {
        const library::VideoEntry& entry = library.at(i);
        Print("library " + std::to_string(i + 1) + ": " + entry.path.toStdString() +
              (entry.state == library::VS_CONVERTED ? " (converted)" : ""));
    }

    QStringList adds;
    for (const std::string& file : options_.add) adds << AbsolutePath(file);
    // Every --convert file is also added, unless it is already in the list, and is remembered
    // until its entry is ready.
    for (const std::string& file : options_.convert) {
        const QString path = AbsolutePath(file);
        if (!adds.contains(path)) adds << path;
        pendingConversions_ << path;
    }
    if (!adds.isEmpty()) panel.Add(adds);
    // Entries that are already loaded from the catalogue can be handed over now; the rest wait for
    // OnEntryChanged.
    ConvertWhenReady();
    return true;
}

void HeadlessApp::AddHandedOver(const QStringList& paths) {
    Print("handed over: " + std::to_string(paths.size()) + " file(s)");
    // Before Start has built program_ this only prints the count; an empty list adds nothing.
    if (program_ && !paths.isEmpty()) program_->panel().Add(paths);
}

void HeadlessApp::Connect(library::VideoLibrary& library, transcode::ConversionQueue& queue) {
    connect(&library, &library::VideoLibrary::toast, this, &HeadlessApp::OnToast);
    connect(&library, &library::VideoLibrary::entryChanged, this, &HeadlessApp::OnEntryChanged);
    connect(&library, &library::VideoLibrary::unreadableRemoved, this,
            [this](const QString&, const QString& path) { OnUnreadable(path); });
    connect(&queue, &transcode::ConversionQueue::taskEvent, this, &HeadlessApp::OnTaskEvent);
    connect(&queue, &transcode::ConversionQueue::progressChanged, this,
            [&queue](const QString& key, int percent) {
                // A progress key with no matching task prints nothing.
                if (const auto task = queue.Task(key))
                    Print("converting " + std::to_string(percent) + "% " +
                          task->sourcePath.toStdString());
            });
}

// Hands every --convert file whose entry has finished loading to the queue.
void HeadlessApp::ConvertWhenReady() {
    if (!program_) return;
    MainPanelModel& panel = program_->panel();
    auto& library = panel.library();
    QStringList ready;
    for (int i = 0; i < library.count(); ++i) {
        const library::VideoEntry& entry = library.at(i);
        // An entry qualifies only once it is ready, has a duration, is not yet converted and was
        // named by --convert.
        if (entry.ready && !entry.duration.isEmpty() && entry.state != library::VS_CONVERTED &&
            pendingConversions_.contains(entry.path))
            ready << entry.path;
    }
    if (ready.isEmpty()) return;
    // The paths are removed before Convert, so each is handed over at most once, even if Convert
    // refuses it.
    for (const QString& path : ready) pendingConversions_.removeAll(path);
    // Any answer other than 1 is reported as nothing handed over, with the paths that were tried.
    if (panel.Convert(ready) != 1)
        Print("nothing handed to conversion (converted before, already queued or missing): " +
              ready.join(", ").toStdString());
}

void HeadlessApp::OnToast(int code, const QString& file, const QString& why) {
    std::string line =
        "refused " + file.toStdString() + ": " + library::ToastText(code).toStdString();
    if (!why.isEmpty()) line += " (" + why.toStdString() + ")";
    Print(line);
    // A file already in the library is still converted once it is loaded.
    if (code != library::kToastFileExists) pendingConversions_.removeAll(file);
}

// Prints each entry's load outcome once, keyed by id in reported_. An entry that is ready but has
// no digest or duration is marked as reported without a line, and is never printed later.
void HeadlessApp::OnEntryChanged(quint64 id) {
    const library::VideoEntry* entry = program_->panel().library().Find(id);
    if (!entry) return;
    if (entry->ready && !reported_.contains(entry->id)) {
        reported_.insert(entry->id);
        if (entry->state == library::VS_MISSING) {
            Print("missing " + entry->path.toStdString());
        } else if (!entry->digest.isEmpty() && !entry->duration.isEmpty()) {
            Print(std::string(entry->published ? "loaded " : "published ") +
                  entry->digest.toStdString() + " " + entry->path.toStdString() + " (" +
                  entry->duration.toStdString() + " ms, " + entry->width.toStdString() + "x" +
                  entry->height.toStdString() + ")");
        }
    }
    // Not from inside the library's own notification: the hand-off changes
    // the entries the library may be walking.
    if (!pendingConversions_.isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { ConvertWhenReady(); }, Qt::QueuedConnection);
}

void HeadlessApp::OnUnreadable(const QString& path) {
    // Taken out of the pending list so it is never waited for again.
    Print("removed " + path.toStdString() + ": not a readable video");
    pendingConversions_.removeAll(path);
}

void HeadlessApp::OnTaskEvent(const transcode::TaskEvent& event) {
    using Kind = transcode::TaskEvent::Kind;
    const std::string source = event.sourcePath.toStdString();
    switch (event.kind) {
        case Kind::Waiting:
            Print("conversion waiting " + source);
            break;
        case Kind::Started:
            Print("conversion started " + source);
            break;
        case Kind::Finished:
            Print("converted " + source + " -> " + event.outputPath.toStdString());
            break;
        case Kind::Failed:
            Print("conversion failed " + source);
            break;
        case Kind::Interrupted:
            Print("conversion interrupted " + source);
            break;
        // Removal prints nothing.
        case Kind::Removed:
            break;
    }
}

bool HeadlessApp::event(QEvent* event) {
    const int type = static_cast<int>(event->type());
    // wParam carries the file flag, and lText carries the path that the file-status listener
    // passed on.
    if (type == messages::WM_FILE_STATUS_SOURCE || type == messages::WM_FILE_STATUS_CONVERTED) {
        // The cast relies on every event of these two types being an AppMessage.
        const auto* message = static_cast<messages::AppMessage*>(event);
        Print(std::string("list ") + (type == messages::WM_FILE_STATUS_SOURCE ? "1" : "2") +
              " file " + (message->wParam() ? "present" : "missing") + ": " +
              message->lText.toStdString());
        return true;
    }
    // Every other event goes to QObject's usual handling.
    return QObject::event(event);
}

}  // namespace app
