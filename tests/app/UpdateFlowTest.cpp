// The window's update flow against the local HTTPS reply server: what the
// user is shown, what lands on disk and what is handed to the desktop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/UpdateFlow.h"
#include "common/ReplyServer.h"
#include "support/Digest.h"
#include "update/ServiceApi.h"

namespace {

using app::UpdateFlow;

// Gives the whole test program one QCoreApplication, made before the first test and destroyed
// after the last. The event pumping, nested loops and timers below need it.
class CoreApplication : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    // QCoreApplication keeps the argc and argv it is given for its whole life, so they are members
    // that outlive app_. argv must be writable char* ending in nullptr, hence the name_ buffer.
    int argc_ = 1;
    char name_[16] = "update_flow";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

// GoogleTest takes ownership of the environment; this variable only makes the registration happen
// at static initialisation.
[[maybe_unused]] ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

// Polls done and pumps Qt events between polls, so queued signals and network replies get
// delivered. It sleeps 2 ms each round and gives up with false once more than timeoutMs has passed
// (20 s by default).
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// Everything the window would see of a flow, in order, and what the
// desktop was given.
struct Seen {
    // Each entry is the signal's kind followed by its text, in the order of emission. Progress is
    // kept apart because how many steps arrive varies.
    std::vector<std::string> events;
    std::vector<int> progress;
    std::vector<std::string> opened;
    // This is what the fake desktop opener returns; false stands for a file no program opens.
    bool openerAnswers = true;

    // The lambda keeps this, so the Seen must outlive any flow given the opener; each test
    // declares it before the flow.
    UpdateFlow::Opener Opener() {
        return [this](const QString& path) {
            opened.push_back(path.toStdString());
            return openerAnswers;
        };
    }
    // These connections have no context object, so they last as long as the flow. The second
    // argument of downloadStarted is ignored.
    void Watch(UpdateFlow& flow) {
        QObject::connect(&flow, &UpdateFlow::message, [this](const QString& text) {
            events.push_back("message " + text.toStdString());
        });
        QObject::connect(&flow, &UpdateFlow::downloadStarted,
                         [this](const QString& version, const QString&) {
                             events.push_back("started " + version.toStdString());
                         });
        QObject::connect(&flow, &UpdateFlow::progressChanged,
                         [this](int percent) { progress.push_back(percent); });
        QObject::connect(&flow, &UpdateFlow::downloadEnded, [this](bool complete) {
            events.push_back(complete ? "ended complete" : "ended failed");
        });
        QObject::connect(&flow, &UpdateFlow::quitRequested, [this] { events.push_back("quit"); });
    }
};

// Every file under `folder`, relative, sorted; "" for none.
std::string Listing(const std::string& folder) {
    // Directory entries are skipped, so an empty download folder lists as "". This compares equal
    // to a case where nothing was written.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory())
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
}

class UpdateFlowTest : public testutil::ReplyServerTest {};

TEST_F(UpdateFlowTest, OfferedInstallerEndsHandedOverOrAsDownloadFailedWithNothingLeft) {
    // A 25000-byte body, so the download takes more than one progress step.
    const std::string installer(25000, 'I');
    server_->SetReply("flow/dl/zorvik_9.9.9_amd64.deb", installer);
    const std::string good = server_->HttpsUrl("flow/dl/zorvik_9.9.9_amd64.deb");
    const std::vector<std::string> failed = {"started 9.9.9", "ended failed", "message 下载失败"};
    const std::vector<std::string> handedOver = {"started 9.9.9", "ended complete", "quit"};
    struct Case {
        const char* what;
        std::string version;
        std::string url;
        std::string folder;  // the download folder inside the case's temporary folder
        bool blockFolder;    // a file stands where the folder "blocker" should be
        std::vector<std::string> events;
        std::string files;   // what is on disk afterwards, below the temporary folder
        std::string opened;  // the path handed to the desktop, below the temporary folder
    } cases[] = {
        {"exact length", "9.9.9", good, "download/", false, handedOver,
         "download/Zorvik助手9.9.9.deb\n", "download/Zorvik助手9.9.9.deb"},
        {"404", "9.9.9", server_->HttpsUrl("flow/dl/none.deb"), "download/", false, failed, "", ""},
        {"short body", "9.9.9", server_->HttpsUrl("flow/dl/truncate"), "download/", false, failed,
         "", ""},
        // Without Content-Length the whole body counts; the name has no
        // extension, so none is made up.
        {"no Content-Length", "9.9.9", server_->HttpsUrl("flow/dl/nolength"), "download/", false,
         handedOver, "download/Zorvik助手9.9.9\n", "download/Zorvik助手9.9.9"},
        {"version leaving the folder",
         "../../9.9.9",
         good,
         "download/",
         false,
         {"started ../../9.9.9", "ended failed", "message 下载失败"},
         "",
         ""},
        {"missing download folder", "9.9.9", good, "not/yet/download/", false, handedOver,
         "not/yet/download/Zorvik助手9.9.9.deb\n", "not/yet/download/Zorvik助手9.9.9.deb"},
        {"download folder cannot be made", "9.9.9", good, "blocker/download/", true, failed,
         "blocker\n", ""},
    };
    // Each case gets a fresh temporary folder, Seen and flow, so nothing from one case reaches the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::TempDir dir;
        // A plain file named blocker makes blocker/download/ impossible to create.
        if (c.blockFolder) testutil::WriteFile(dir / "blocker", "");
        Seen seen;
        // The check function only reports that a check began. Its outcome is fed in by hand
        // through OnChecked as (success, version, url, reason).
        UpdateFlow flow([] { return true; }, seen.Opener());
        seen.Watch(flow);
        flow.SetDownloadDir(dir / c.folder);
        // Start has to come first: OnChecked without a pending check is ignored, as the next test
        // shows.
        ASSERT_TRUE(flow.Start());
        flow.OnChecked(true, QString::fromStdString(c.version), QString::fromStdString(c.url), {});
        // Leaving kDownloading means either handed over or back to idle; the case decides which is
        // right.
        ASSERT_TRUE(WaitFor([&] { return flow.state() != UpdateFlow::State::kDownloading; }));

        EXPECT_EQ(c.events, seen.events);
        EXPECT_EQ(c.files, Listing(dir.path()));
        // A case with no opened path must end idle with the opener never called. Otherwise exactly
        // one path was opened, the flow is handed over and the last progress reported is 100.
        if (c.opened.empty()) {
            EXPECT_TRUE(seen.opened.empty());
            EXPECT_EQ(UpdateFlow::State::kIdle, flow.state());
        } else {
            EXPECT_EQ(std::vector<std::string>{dir / c.opened}, seen.opened);
            EXPECT_EQ(UpdateFlow::State::kHandedOver, flow.state());
            ASSERT_FALSE(seen.progress.empty());
            EXPECT_EQ(100, seen.progress.back());
        }
    }
    // The complete installer is the offered file, byte for byte.
    testutil::TempDir dir;
    Seen seen;
    UpdateFlow flow([] { return true; }, seen.Opener());
    // dir / "" is the temporary folder itself, so the installer lands directly in it.
    flow.SetDownloadDir(dir / "");
    flow.Start();
    flow.OnChecked(true, "9.9.9", QString::fromStdString(good), {});
    ASSERT_TRUE(WaitFor([&] { return !seen.opened.empty(); }));
    // EXPECT_TRUE on the comparison reports a mismatch without printing both 25000-byte strings.
    EXPECT_TRUE(testutil::ReadFile(seen.opened[0]) == installer);
}

TEST_F(UpdateFlowTest, NothingOfferedSaysUpToDateAndASecondStartWaitsForTheFirst) {
    int checks = 0;
    Seen seen;
    UpdateFlow flow(
        [&] {
            ++checks;
            return true;
        },
        seen.Opener());
    seen.Watch(flow);
    testutil::TempDir dir;
    flow.SetDownloadDir(dir / "download/");

    // A failed check and "no update" look the same to the user.
    for (const QString& why : {QStringLiteral("could not connect"), QString()}) {
        ASSERT_TRUE(flow.Start());
        // The second Start returns false and does not call the check function. After two rounds,
        // checks is therefore 2.
        EXPECT_FALSE(flow.Start());  // the check runs: nothing happens
        flow.OnChecked(false, {}, {}, why);
        EXPECT_EQ(UpdateFlow::State::kIdle, flow.state());
    }
    EXPECT_EQ(2, checks);
    EXPECT_EQ((std::vector<std::string>{"message 已是最新版", "message 已是最新版"}), seen.events);
    // An outcome nobody asked for is not acted on.
    flow.OnChecked(true, "9.9.9", QString::fromStdString(server_->HttpsUrl("flow/none")), {});
    EXPECT_EQ(UpdateFlow::State::kIdle, flow.state());

    // While the download runs, 检测更新 does nothing either.
    seen.events.clear();
    ASSERT_TRUE(flow.Start());
    // The hang path never finishes, so the flow stays in kDownloading for the rest of the test.
    flow.OnChecked(true, "9.9.9", QString::fromStdString(server_->HttpsUrl("flow/hang/a.deb")), {});
    EXPECT_EQ(UpdateFlow::State::kDownloading, flow.state());
    EXPECT_FALSE(flow.Start());
    // The refused Start made no third check; the only new one is from the Start above.
    EXPECT_EQ(2 + 1, checks);
    EXPECT_EQ((std::vector<std::string>{"started 9.9.9"}), seen.events);
}

// The window runs its download dialog modally from downloadStarted.
TEST_F(UpdateFlowTest, AModalDialogOpenedOnDownloadStartedSeesTheDownloadEnd) {
    server_->SetReply("flow/modal/setup.deb", std::string(30000, 'M'));
    Seen seen;
    testutil::TempDir dir;
    UpdateFlow flow([] { return true; }, seen.Opener());
    seen.Watch(flow);
    flow.SetDownloadDir(dir / "");
    bool endedInside = false;
    // A nested event loop inside the downloadStarted slot quits on downloadEnded or after 20 s.
    // endedInside is true only if the download finished while the slot was still blocking. Seen's
    // handlers were connected first, so "started" is recorded before the loop runs.
    QObject::connect(&flow, &UpdateFlow::downloadStarted, [&] {
        QEventLoop modal;
        QObject::connect(&flow, &UpdateFlow::downloadEnded, &modal, &QEventLoop::quit);
        QTimer::singleShot(20000, &modal, &QEventLoop::quit);
        modal.exec();
        endedInside = flow.state() != UpdateFlow::State::kDownloading;
    });
    flow.Start();
    flow.OnChecked(true, "9.9.9", QString::fromStdString(server_->HttpsUrl("flow/modal/setup.deb")),
                   {});
    // These are checked right after OnChecked returns, with no WaitFor. So the whole download, the
    // hand-over and the quit request all happened inside the slot.
    EXPECT_TRUE(endedInside);
    EXPECT_EQ((std::vector<std::string>{"started 9.9.9", "ended complete", "quit"}), seen.events);
}

TEST_F(UpdateFlowTest, GoneWhileTheDownloadHangsItReturnsPromptlyAndHandsNothingOver) {
    Seen seen;
    testutil::TempDir dir;
    QElapsedTimer timer;
    {
        UpdateFlow flow([] { return true; }, seen.Opener());
        seen.Watch(flow);
        flow.SetDownloadDir(dir / "download/");
        flow.Start();
        flow.OnChecked(true, "9.9.9", QString::fromStdString(server_->HttpsUrl("flow/hang/b.deb")),
                       {});
        QThread::msleep(300);  // the request is on its way
        // The timer starts just before the block ends, so it measures how long destroying the flow
        // takes while its request hangs.
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 3000);
    // Anything still queued from the destroyed flow is delivered here before the checks, so a late
    // signal would show up in seen.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.opened.empty());
    EXPECT_EQ((std::vector<std::string>{"started 9.9.9"}), seen.events);
    EXPECT_EQ("", Listing(dir.path()));
}

TEST_F(UpdateFlowTest, AnInstallerNoProgramOpensStaysAndTheProgramRuns) {
    server_->SetReply("flow/refused/setup.deb", "DEB");
    Seen seen;
    // The opener will refuse the file, so the flow must not ask to quit.
    seen.openerAnswers = false;
    testutil::TempDir dir;
    UpdateFlow flow([] { return true; }, seen.Opener());
    seen.Watch(flow);
    flow.SetDownloadDir(dir / "");
    flow.Start();
    flow.OnChecked(true, "9.9.9",
                   QString::fromStdString(server_->HttpsUrl("flow/refused/setup.deb")), {});
    ASSERT_TRUE(WaitFor([&] { return flow.state() != UpdateFlow::State::kDownloading; }));
    const std::string path = dir / "Zorvik助手9.9.9.deb";
    EXPECT_EQ((std::vector<std::string>{"started 9.9.9", "ended complete",
                                        "message 无法打开升级文件：" + path}),
              seen.events);
    EXPECT_EQ("DEB", testutil::ReadFile(path));
    // After the refusal the file stays on disk and the flow is idle again, ready for another
    // Start.
    EXPECT_EQ(UpdateFlow::State::kIdle, flow.state());
}

// Builds the body the service's inter endpoint answers with: a JSON offer of one entry holding the
// url and version. It is AES-ECB encrypted with the key decoded from update::kAesKeyText, then
// Base64-encoded.
std::string InterReply(const std::string& version, const std::string& url) {
    const std::string json = R"({"status":"1","content":[{"status":"1","url":")" + url +
                             R"(","content":"","version":")" + version +
                             R"(","version_code":1,"update_type":1}]})";
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

// The flow as the main window builds it: the check is the program's.
TEST_F(UpdateFlowTest, ThroughTheProgramsCheckFromUpToDateToHandOver) {
    server_->SetReply("flow/service/sign", R"({"content":[{"key":"k"}]})");
    // An answer that is not the service's format is a failed check, and the user sees the same
    // message as for no update.
    server_->SetReply("flow/service/inter", "}{ not the service");
    server_->SetReply("flow/service/files/setup.deb", "DEB");
    // The service address is read from ZORVIK_SERVICE_URL, so it is pointed at the reply server
    // and restored after the block. By then the program and flow are destroyed.
    const char* before = std::getenv("ZORVIK_SERVICE_URL");
    const std::string saved = before ? before : "";
    ::setenv("ZORVIK_SERVICE_URL", server_->HttpsUrl("flow/service").c_str(), 1);
    {
        QObject window;
        app::Program program(&window);
        Seen seen;
        // Built from the program, the flow's check goes to the service, so each outcome arrives
        // asynchronously and the test waits for the state instead of calling OnChecked.
        UpdateFlow flow(program, seen.Opener());
        seen.Watch(flow);
        testutil::TempDir dir;
        flow.SetDownloadDir(dir / "");

        ASSERT_TRUE(flow.Start());
        ASSERT_TRUE(WaitFor([&] { return flow.state() == UpdateFlow::State::kIdle; }));
        EXPECT_EQ((std::vector<std::string>{"message 已是最新版"}), seen.events);

        seen.events.clear();
        // The reply is swapped between the two Starts, so the second check finds an offer whose
        // download URL is served by the same server.
        server_->SetReply("flow/service/inter",
                          InterReply("9.9.9", server_->HttpsUrl("flow/service/files/setup.deb")));
        ASSERT_TRUE(flow.Start());
        ASSERT_TRUE(WaitFor([&] { return flow.state() == UpdateFlow::State::kHandedOver; }));
        EXPECT_EQ((std::vector<std::string>{"started 9.9.9", "ended complete", "quit"}),
                  seen.events);
        EXPECT_EQ(std::vector<std::string>{dir / "Zorvik助手9.9.9.deb"}, seen.opened);
        EXPECT_FALSE(flow.Start());  // the program is on its way out
    }
    if (before)
        ::setenv("ZORVIK_SERVICE_URL", saved.c_str(), 1);
    else
        ::unsetenv("ZORVIK_SERVICE_URL");
}

}  // namespace
