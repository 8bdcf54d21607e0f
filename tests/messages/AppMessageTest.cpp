/*
 * Checks that each application message number lies in Qt's user event range, and that
 * PostAppMessage delivers AppMessage events to a QObject receiver while disposing of those posted
 * to no receiver, along with their text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "messages/AppMessage.h"
#include "messages/Messages.h"

namespace {

class Receiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) == messages::WM_VIDEO_REMOVED) {
            ++seen;
            return true;
        }
        return QObject::event(e);
    }
    int seen = 0;
};

// QCoreApplication keeps references to argc and argv, so they live at namespace scope and outlast
// every application object made from them.
int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};

TEST(AppMessageTest, MessageNumbersAreValidEventTypes) {
    for (int n : {messages::WM_LOG_LINE, messages::WM_FILE_STATUS_SOURCE,
                  messages::WM_CONVERT_EVENT, messages::WM_DOWNLOAD_DONE, messages::WM_SHOW_TOAST})
        EXPECT_TRUE(n >= QEvent::User && n <= QEvent::MaxUser) << n;
}

TEST(AppMessageTest, PostedMessagesArriveAndUnreadTextsAreReleased) {
    QCoreApplication application(argc, argv);
    Receiver window;
    // Many messages, most of them to nobody: the events own their texts, so
    // LeakSanitizer sees nothing left when they are dropped.
    for (int i = 0; i < 1000; ++i) {
        auto message = std::make_unique<messages::AppMessage>(messages::WM_VIDEO_REMOVED);
        message->lText = QString("removed %1").arg(i);
        // Only every tenth message has a receiver (i = 0, 10, …, 990), which gives the 100 counted
        // below; the other 900 are posted to nullptr.
        messages::PostAppMessage(i % 10 == 0 ? &window : nullptr, std::move(message));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(window.seen, 100);
}

}  // namespace
