#include "LibraryFixture.h"

#include <dirent.h>

#include <QElapsedTimer>
#include <QThread>

#include "messages/Messages.h"
#include "platform/CodePage.h"
#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "support/AppSettings.h"

namespace {
int argc = 1;
char arg0[] = "library_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

bool FakePanel::event(QEvent* e) {
    const int type = static_cast<int>(e->type());
    if (type < messages::WM_USER) return QObject::event(e);
    auto* m = static_cast<messages::AppMessage*>(e);
    messages.push_back({type, m->wParam(), m->lParam(), m->wText, m->lText});
    if (onMessage) onMessage(*m);
    if (type == messages::WM_DELETE_TASK) m->result = refuseDelete.contains(m->lText) ? 0 : 1;
    if (type == messages::WM_VIDEO_INFO) {
        if (const auto* r = m->payload<library::ConversionRequest>()) requests.push_back(*r);
        m->result = 1;
    }
    if (type == messages::WM_VIDEO_TILE_NOTICE && library) library->RemoveUnreadable(m->wText, m->lText);
    return true;
}

std::vector<FakePanel::Message> FakePanel::Of(int message) const {
    std::vector<Message> out;
    for (const Message& m : messages)
        if (m.message == message) out.push_back(m);
    return out;
}

std::vector<int> FakePanel::Toasts() const {
    std::vector<int> codes;
    for (const Message& m : Of(messages::WM_SHOW_TOAST)) codes.push_back(static_cast<int>(m.wParam));
    return codes;
}

void LibraryFixture::SetUp() {
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    platform::SetDataHome(home.path());
    platform::SetNarrowCodePage("CP1252");
    platform::MakeDirectories(Videos());
    platform::MakeDirectories(OutputDir());
    support::SetConvertPath(OutputDir());
    service = std::make_unique<conservice::Service>();
    Reopen();
}

void LibraryFixture::TearDown() {
    lib.reset();
    QCoreApplication::processEvents();
    service.reset();
    platform::SetDataHome("");
}

void LibraryFixture::Reopen(bool restartService, int thumbnailSlots) {
    lib.reset();
    QCoreApplication::processEvents();  // drop what the old one left queued
    if (restartService) {
        service.reset();
        service = std::make_unique<conservice::Service>();
        DIR* dir = ::opendir((home / "file_root").c_str());
        while (dirent* d = dir ? ::readdir(dir) : nullptr) service->LoadDescriptor(d->d_name);
        if (dir) ::closedir(dir);
    }
    library::VideoLibrary::Options options;
    options.service = service.get();
    options.panel = &panel;
    options.thumbnailSlots = thumbnailSlots;
    lib = std::make_unique<library::VideoLibrary>(options);
    lib->SetView(&view);
    panel.library = lib.get();
}

bool LibraryFixture::WaitIdle(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (!lib->Busy()) {
            // Busy covers every report still queued; what the panel was
            // posted in return (unreadable-file notices) comes next turn.
            QCoreApplication::processEvents();
            return true;
        }
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
}

std::string LibraryFixture::Clip(const std::string& name) {
    if (clipTemplate_.empty()) {
        clipTemplate_ = home / "template.mp4";
        EXPECT_TRUE(testutil::MakeClip(clipTemplate_, 1, 64, 48, false));
    }
    const std::string path = Videos() + "/" + name;
    testutil::WriteFile(path, testutil::ReadFile(clipTemplate_));
    return path;
}

std::string LibraryFixture::ThumbnailOf(const library::VideoEntry& e) const {
    return home / ("file_root/image/" + S(e.digest) + ".jpg");
}

int LibraryFixture::IndexOfPath(const std::string& path) const {
    for (int i = 0; i < lib->count(); ++i)
        if (lib->at(i).path == Q(path)) return i;
    return -1;
}

const library::VideoEntry& LibraryFixture::EntryAt(const std::string& path) const {
    const int i = IndexOfPath(path);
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
