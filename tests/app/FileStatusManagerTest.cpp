/*
 * Checks that FileStatusManager turns a file-status change into a file-status event on the window:
 * of the three changes below, only the first yields one.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/FileStatusManager.h"
#include "messages/AppMessage.h"
#include "messages/Messages.h"

namespace {

class Receiver : public QObject {
public:
    // Records each file-status event as "wParam:lText" and accepts it; every other event goes to
    // QObject's default handling.
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == messages::WM_FILE_STATUS_SOURCE) {
            const auto* m = static_cast<messages::AppMessage*>(e);
            seen.push_back(std::to_string(m->wParam()) + ":" + m->lText.toStdString());
            return true;
        }
        return QObject::event(e);
    }
    std::vector<std::string> seen;
};

// QCoreApplication keeps references to argc and argv, so they live at namespace scope and outlive
// the application.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(FileStatusManagerTest, FileStatusReachesTheWindow) {
    QCoreApplication application(argc, argv);
    Receiver window;
    app::FileStatusManager manager(&window);
    manager.OnFileStatusChanged(1, 0, 1, "a.mp4", std::string(32, 'a'), "/v/a.mp4");
    manager.OnFileStatusChanged(2, 1, 0, "b.mp4", std::string(32, 'b'), "/v/b.mp4");  // ignored
    manager.OnFileStatusChanged(7, 1, 0, "c.mp4", std::string(32, 'c'), "/v/c.mp4");  // no post
    // Delivers any events the manager posted, so the check sees only what arrived through the
    // event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen, std::vector<std::string>{"0:/v/a.mp4"});
}

}  // namespace
