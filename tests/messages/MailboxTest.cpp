/*
 * Tests Mailbox. Closures posted from several threads run on the thread that created the mailbox,
 * and each thread's closures run in the order that thread posted them. Events posted through the
 * mailbox reach their receiver. Work still queued when the mailbox is destroyed is never run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>
#include <vector>

#include "messages/AppMessage.h"
#include "messages/Mailbox.h"
#include "messages/Messages.h"

namespace {

int argc = 1;
char arg0[] = "mailbox_tests";
char* argv[] = {arg0, nullptr};

class Receiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (static_cast<int>(e->type()) != messages::WM_CONVERT_EVENT) return QObject::event(e);
        texts.push_back(static_cast<messages::AppMessage*>(e)->lText);
        return true;
    }
    QStringList texts;
};

TEST(MailboxTest, WorkFromManyThreadsRunsOnTheOwnersThreadInOrder) {
    QCoreApplication application(argc, argv);
    messages::Mailbox mailbox;
    Receiver receiver;
    // The creating thread's id is taken here so that each closure can count any run on another
    // thread into `elsewhere`.
    const auto owner = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(4);
    int elsewhere = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                // Each producer appends only to its own seen[t], so the check below shows
                // per-thread ordering while letting the four threads interleave freely.
                mailbox.Post([&, t, i] {
                    if (std::this_thread::get_id() != owner) ++elsewhere;
                    seen[t].push_back(i);
                });
            }
            auto event = std::make_unique<messages::AppMessage>(messages::WM_CONVERT_EVENT);
            event->lText = QString::number(t);
            mailbox.PostEvent(&receiver, std::move(event));
        });
    }
    for (auto& thread : threads) thread.join();
    QElapsedTimer timer;
    timer.start();
    // Events are pumped until all four texts have arrived or 10 s have passed, so a stalled
    // delivery fails the checks instead of hanging the test.
    while (receiver.texts.size() < 4 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(elsewhere, 0);
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(seen[t].size(), 500u) << t;
        for (int i = 0; i < 500; ++i) EXPECT_EQ(seen[t][i], i);
    }
    // The four threads post their events in whatever order they finish, so only the set of texts
    // is compared.
    receiver.texts.sort();
    EXPECT_EQ(receiver.texts, (QStringList{"0", "1", "2", "3"}));
}

TEST(MailboxTest, WorkStillQueuedAtTheEndIsDroppedUnrun) {
    bool ran = false;
    {
        messages::Mailbox mailbox;
        // The closure is posted from another thread, and the mailbox is destroyed before any event
        // processing. The processEvents call that follows must therefore find nothing of it left
        // to run.
        std::thread([&] { mailbox.Post([&] { ran = true; }); }).join();
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
