/*
 * Checks that app message numbers are valid Qt user event types, and that FileStatusManager posts
 * file-status events which a QObject receives, while messages nobody handles are freed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/AppMessage.h"
#include "app/FileStatusManager.h"
#include "app/Messages.h"

namespace {

class Receiver : public QObject {
public:
    // Records each WM_FILE_STATUS_SOURCE event as "wParam:lText" and passes every other type to
    // QObject::event.
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == app::WM_FILE_STATUS_SOURCE) {
            const auto* m = static_cast<app::AppMessage*>(e);
            seen.push_back(std::to_string(m->wParam()) + ":" + m->lText.toStdString());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<std::string> seen;
};

// These live at namespace scope because QCoreApplication keeps references to argc and argv, which
// must outlive it.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(AppMessageTest, MessageNumbersAreValidEventTypes) {
    // Each number must lie between QEvent::User and MaxUser to be a custom event type; three of
    // them are also pinned to fixed values.
    for (int n : {app::WM_LOG_LINE, app::WM_FILE_STATUS_SOURCE, app::WM_CONVERT_EVENT,
                  app::WM_DOWNLOAD_DONE, app::WM_SHOW_TOAST})
        EXPECT_TRUE(n >= QEvent::User && n <= QEvent::MaxUser) << n;
    EXPECT_EQ(app::WM_FILE_STATUS_SOURCE, 0x55F);
    EXPECT_EQ(app::WM_CONVERT_EVENT, 0x591);
    EXPECT_EQ(app::WM_DOWNLOAD_DONE, 0x663);
}

TEST(AppMessageTest, FileStatusReachesTheWindowAndUnreadTextsAreReleased) {
    QCoreApplication application(argc, argv);
    Receiver window;
    app::FileStatusManager manager(&window);
    manager.OnFileStatusChanged(1, 0, 1, "a.mp4", std::string(32, 'a'), "/v/a.mp4");
    manager.OnFileStatusChanged(2, 1, 0, "b.mp4", std::string(32, 'b'), "/v/b.mp4");  // ignored
    manager.OnFileStatusChanged(7, 1, 0, "c.mp4", std::string(32, 'c'), "/v/c.mp4");  // no post
    // Many messages nobody reads: the events own their texts, so LeakSanitizer
    // sees nothing left when they are dropped.
    for (int i = 0; i < 1000; ++i) {
        auto message = std::make_unique<app::AppMessage>(app::WM_VIDEO_REMOVED);
        message->lText = QString("removed %1").arg(i);
        app::PostAppMessage(&window, std::move(message));
    }
    // processEvents delivers the posted events; only the type-1 call reaches seen, with wParam 0.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen, std::vector<std::string>{"0:/v/a.mp4"});
}

}  // namespace
