/*
 * Implements the test doubles and the fixture that every library test builds on. SetUp makes one
 * QCoreApplication per process, points the program's data home and output folder into a temporary
 * directory, and then builds a service and a library through Reopen. FakePanel serves as the
 * library's conversion port and also listens to its signals, turning each one into a numbered
 * message. FakeView counts relayouts and collects balloon names. The library is always destroyed
 * before the service it was given, and queued events are flushed in between, so no library work
 * runs against a destroyed service.
 */
#include "LibraryFixture.h"

#include <dirent.h>

#include <QElapsedTimer>
#include <QThread>

#include "messages/Messages.h"
#include "platform/AppFolders.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "support/AppSettings.h"

namespace {
// QCoreApplication keeps references to argc and argv, so they live at namespace scope and outlive
// the application object.
int argc = 1;
char arg0[] = "library_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

// The message is stored before the hook runs, so a hook that re-enters the library sees it already
// in `messages`. `request` is non-null only for calls coming from Enqueue.
void FakePanel::Record(Message m, const library::ConversionRequest* request) {
    messages.push_back(m);
    if (onMessage) onMessage(m, request);
}

// Makes the panel the library's conversion port and maps each signal to a message number, filling
// the fields as the header describes.
void FakePanel::Attach(library::VideoLibrary& library) {
    library.SetPort(this);
    connect(&library, &library::VideoLibrary::toast, this,
            [this](int code, const QString& file, const QString& why) {
                Record({messages::WM_SHOW_TOAST, code, 0, why, file});
            });
    connect(&library, &library::VideoLibrary::entryRemoved, this, [this](const QString& path) {
        Record({messages::WM_VIDEO_REMOVED, 0, 0, {}, path});
    });
    connect(&library, &library::VideoLibrary::unreadableRemoved, this,
            [this](const QString& name, const QString& path) {
                Record({messages::WM_VIDEO_TILE_NOTICE, 0, 0, name, path});
            });
    connect(&library, &library::VideoLibrary::selectionState, this,
            [this](int selection, int convertible) {
                Record({messages::WM_SELECTION_STATE, selection, convertible, {}, {}});
            });
}

void FakePanel::Enqueue(const library::ConversionRequest& request) {
    // The request is pushed before Record, so an onMessage hook that calls back into the library
    // during the hand-off already finds it in `requests`.
    requests.push_back(request);
    Record({messages::WM_VIDEO_INFO, 0, 0, request.name, request.path}, &request);
}

bool FakePanel::RemoveTask(const QString& name, const QString& path) {
    // The deletion is recorded even when the path is in refuseDelete and the answer is false.
    Record({messages::WM_DELETE_TASK, 0, 0, name, path});
    return !refuseDelete.contains(path);
}

bool FakePanel::HasActiveTask(const QString& name, const QString& path) {
    // The lookup key has the same "name|path" form that tests write into activeTasks, for example
    // "queued.mp4|/…/videos/queued.mp4".
    return activeTasks.contains(name + "|" + path);
}

void FakeView::Attach(library::VideoLibrary& library) {
    connect(&library, &library::VideoLibrary::listChanged, this, [this] { ++relayouts; });
    connect(&library, &library::VideoLibrary::conversionFinished, this,
            [this](const QString& name) { balloons.push_back(name); });
}

void Notice(library::VideoLibrary& library, transcode::TaskEvent::Kind kind, const QString& path,
            const QString& outputPath) {
    transcode::TaskEvent event;
    event.kind = kind;
    event.path = path;
    // The event carries the same path as both its task path and its source path; outputPath stays
    // empty unless a caller passes one, as Finished events do.
    event.sourcePath = path;
    event.outputPath = outputPath;
    library.OnTaskEvent(event);
}

std::vector<FakePanel::Message> FakePanel::Of(int message) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.message == message) out.push_back(m);
    return out;
}

std::vector<int> FakePanel::Toasts() const {
    std::vector<int> codes;
    // Toast codes travel in wParam, so only the code is returned for each WM_SHOW_TOAST.
    for (const Message& m : Of(messages::WM_SHOW_TOAST))
        codes.push_back(static_cast<int>(m.wParam));
    return codes;
}

void LibraryFixture::SetUp() {
    // The application object is made only when none exists; later tests in the same process reuse
    // it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    platform::SetDataHome(home.path());
    platform::SetNarrowCodePage("CP1252");
    // The output folder doubles as the convert path, so every output-name check in the tests looks
    // inside home/out.
    platform::MakeDirectories(Videos());
    platform::MakeDirectories(OutputDir());
    support::SetConvertPath(OutputDir());
    service = std::make_unique<conservice::Service>();
    Reopen();
}

void LibraryFixture::TearDown() {
    // The library goes first and pending events are delivered before the service it points to is
    // reset.
    lib.reset();
    QCoreApplication::processEvents();
    service.reset();
    platform::SetDataHome("");
}

void LibraryFixture::Reopen(bool restartService, int thumbnailSlots) {
    // The old library is destroyed before the new one is built, so two libraries never share the
    // service.
    lib.reset();
    QCoreApplication::processEvents();  // drop what the old one left queued
    if (restartService) {
        service.reset();
        service = std::make_unique<conservice::Service>();
        // Each entry name in file_root is handed to LoadDescriptor. If the folder cannot be
        // opened, the loop does not run and the new service starts empty.
        DIR* dir = ::opendir((home / "file_root").c_str());
        while (dirent* d = dir ? ::readdir(dir) : nullptr) service->LoadDescriptor(d->d_name);
        if (dir) ::closedir(dir);
    }
    library::VideoLibrary::Options options;
    options.service = service.get();
    options.thumbnailSlots = thumbnailSlots;
    lib = std::make_unique<library::VideoLibrary>(options);
    panel.Attach(*lib);
    view.Attach(*lib);
}

// Alternates event processing with a 5 ms sleep until Busy() is false; the time-out is only
// checked while the library is still busy.
bool LibraryFixture::WaitIdle(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (!lib->Busy()) {
            // One more pass once idle delivers signals queued by the last piece of work before the
            // caller inspects the state.
            QCoreApplication::processEvents();
            return true;
        }
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
}

std::string LibraryFixture::Clip(const std::string& name) {
    // The template clip (1 s, 64 by 48, no audio) is made on the first call and copied for every
    // name. Because `home` is per fixture, it is made once per test.
    if (clipTemplate_.empty()) {
        clipTemplate_ = home / "template.mp4";
        EXPECT_TRUE(testutil::MakeClip(clipTemplate_, 1, 64, 48, false));
    }
    const std::string path = Videos() + "/" + name;
    testutil::WriteFile(path, testutil::ReadFile(clipTemplate_));
    return path;
}

std::string LibraryFixture::ThumbnailOf(const library::VideoEntry& e) const {
    // The thumbnail's place is derived from the entry's digest: file_root/image/<digest>.jpg under
    // the data home.
    return home / ("file_root/image/" + S(e.digest) + ".jpg");
}

// A linear scan over the library's order; it returns -1 when no entry has the path.
int LibraryFixture::IndexOfPath(const std::string& path) const {
    for (int i = 0; i < lib->count(); ++i)
        if (lib->at(i).path == Q(path)) return i;
    return -1;
}

const library::VideoEntry& LibraryFixture::EntryAt(const std::string& path) const {
    const int i = IndexOfPath(path);
    // Throws instead of indexing with -1, so a missing entry fails the test instead of reading
    // outside the list.
    if (i < 0) throw std::runtime_error("no entry " + path);
    return lib->at(i);
}

std::vector<std::string> LibraryFixture::Paths() const {
    std::vector<std::string> out;
    for (int i = 0; i < lib->count(); ++i) out.push_back(S(lib->at(i).path));
    return out;
}

void LibraryFixture::SelectPaths(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) lib->SetSelected(EntryAt(p).id, true);
}
