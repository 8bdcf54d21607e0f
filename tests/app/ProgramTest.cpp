// The composition both front ends share: start-up, the service's report of
// its sockets, an address switch off the UI thread, and the shutdown.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "app/Program.h"
#include "common/TestUtil.h"
#include "platform/AppFolders.h"
#include "support/AppSettings.h"

namespace {

int argc = 1;
char arg0[] = "program_tests";
char* argv[] = {arg0, nullptr};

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

TEST(ProgramTest, ServiceReportsItsSocketsAndSwitchesAddressWithoutBlocking) {
    QCoreApplication application(argc, argv);
    testutil::TempDir home;
    platform::SetDataHome(home.path());
    QObject window;
    std::vector<std::pair<std::string, quint32>> ready;
    std::vector<std::pair<std::string, bool>> switched;
    std::string blockedDigest;
    {
        app::Program program(&window);
        QObject::connect(&program, &app::Program::serviceReady,
                         [&](const QString& address, quint32 flags, const QString&) {
                             ready.emplace_back(address.toStdString(), flags);
                         });
        QObject::connect(&program, &app::Program::ipChanged,
                         [&](const QString& address, bool started) {
                             switched.emplace_back(address.toStdString(), started);
                         });
        // What a copy killed while saving left behind goes at start.
        ASSERT_EQ(::mkdir((home / "file_root").c_str(), 0755), 0);
        testutil::WriteFile(home / ".config.ini.tmp42", "[half");
        testutil::WriteFile(home / "file_root/.0123456789abcdef0123456789abcdef.tmp7", "half");
        const auto report = program.Start("127.0.0.1");
        EXPECT_FALSE(testutil::FileExists(home / ".config.ini.tmp42"));
        EXPECT_FALSE(
            testutil::FileExists(home / "file_root/.0123456789abcdef0123456789abcdef.tmp7"));
        EXPECT_TRUE(report.started);
        EXPECT_TRUE(report.folderProblem.empty());
        const quint32 both =
            conservice::Service::FLAG_UDP_RUNNING | conservice::Service::FLAG_HTTP_RUNNING;
        ASSERT_TRUE(WaitFor([&] { return !ready.empty(); }));
        EXPECT_EQ(ready[0], std::make_pair(std::string("127.0.0.1"), both));

        // Two switches asked for at once: the call returns at once, the
        // second runs after the first, and the service ends on the last one.
        QElapsedTimer timer;
        timer.start();
        program.ChangeIp("127.0.0.2");
        program.ChangeIp("127.0.0.3");
        EXPECT_LT(timer.elapsed(), 200);
        ASSERT_TRUE(WaitFor([&] { return switched.size() == 2; }));
        EXPECT_EQ(switched[0], std::make_pair(std::string("127.0.0.2"), true));
        EXPECT_EQ(switched[1], std::make_pair(std::string("127.0.0.3"), true));
        ASSERT_TRUE(WaitFor([&] { return !ready.empty() && ready.back().first == "127.0.0.3"; }));
        EXPECT_EQ(ready.back().second, both);
        EXPECT_EQ(program.service().Address(), "127.0.0.3");

        EXPECT_EQ(support::GetCurrentIP(), "127.0.0.3");

        // The same address again is no switch; an address that is none
        // fails too. CurrentIP shows the request at once, then the address
        // the service still runs on.
        program.ChangeIp("127.0.0.3");
        ASSERT_TRUE(WaitFor([&] { return switched.size() == 3; }));
        EXPECT_FALSE(switched[2].second);
        program.ChangeIp("300.1.1.1");
        EXPECT_EQ(support::GetCurrentIP(), "300.1.1.1");
        ASSERT_TRUE(WaitFor([&] { return switched.size() == 4; }));
        EXPECT_FALSE(switched[3].second);
        EXPECT_EQ(support::GetCurrentIP(), "127.0.0.3");

        // The update check runs off this thread and tells why it failed.
        ::setenv("ZORVIK_SERVICE_URL", "https://127.0.0.1:1", 1);
        std::vector<std::string> checks;
        QObject::connect(&program, &app::Program::updateChecked,
                         [&](bool offered, const QString&, const QString&, const QString& why) {
                             checks.push_back((offered ? "offered " : "") + why.toStdString());
                         });
        ASSERT_TRUE(program.CheckForUpdate());
        EXPECT_FALSE(program.CheckForUpdate());  // one at a time
        ASSERT_TRUE(WaitFor([&] { return !checks.empty(); }));
        EXPECT_EQ(checks[0].rfind("could not connect to 127.0.0.1:1", 0), 0u) << checks[0];
        ::unsetenv("ZORVIK_SERVICE_URL");

        // A record whose descriptor cannot be rewritten at shutdown (a folder
        // stands in its place): the service says so while it stops, and
        // that line must still reach the log.
        std::string digest;
        ASSERT_EQ(program.service().AddFile(home / "gone.mp4", 1, &digest), 0);
        ASSERT_EQ(::unlink((home / ("file_root/" + digest)).c_str()), 0);
        ASSERT_EQ(::mkdir((home / ("file_root/" + digest)).c_str(), 0755), 0);
        blockedDigest = digest;
    }
    // Shut down: the log writer went last, so the service's line written
    // while it stopped is there, before the writer's own end.
    std::string logs;
    testutil::RunCommand("cat '" + home.path() + "'/PLog/*.log", &logs);
    const auto blocked = logs.find(blockedDigest + " is a folder");
    const auto end = logs.find("NetLogMgrThread exit");
    EXPECT_NE(blocked, std::string::npos) << logs;
    EXPECT_NE(end, std::string::npos) << logs;
    EXPECT_LT(blocked, end);
    // The switches in the main panel's words, converted from the log's GBK.
    std::string utf8;
    testutil::RunCommand("cat '" + home.path() + "'/PLog/*.log | iconv -f GBK -t UTF-8", &utf8);
    for (const char* line :
         {"(RightVideoDlg):切换服务，IP:127.0.0.2", "(RightVideoDlg):切换服务成功，IP:127.0.0.2",
          "(RightVideoDlg):重启服务，IP:127.0.0.3", "(RightVideoDlg):切换服务失败，IP:127.0.0.3",
          "(RightVideoDlg):切换服务失败，IP:300.1.1.1"})
        EXPECT_NE(utf8.find(line), std::string::npos) << line << "\n" << utf8;
    platform::SetDataHome("");
}

// Start-up with files the program cannot use: it says so, keeps what the
// user had, and does not offer phones a library it cannot serve.
TEST(ProgramTest, StartReportsUnusableFilesAndFoldersInsteadOfPretending) {
    QCoreApplication application(argc, argv);
    testutil::TempDir home;
    platform::SetDataHome(home.path());
    testutil::WriteFile(home / "ConvertList.xml", "<ConvertList><Item0 VideoName=");
    testutil::WriteFile(home / "VideoRelation.xml", "\x01\x02 not xml");
    testutil::WriteFile(home / "config.ini", "[Setting]\nVideoConvertRatio=banana\n");
    testutil::WriteFile(home / "file_root", "a plain file where the folder belongs");
    {
        QObject window;
        app::Program program(&window);
        const auto report = program.Start("127.0.0.1");
        EXPECT_FALSE(report.started);
        EXPECT_NE(report.folderProblem.find("file_root is not a folder"), std::string::npos)
            << report.folderProblem;
        EXPECT_EQ(program.service().Flags(), 0u);  // nothing listens
        std::string all;
        for (const std::string& problem : report.problems) all += problem + "\n";
        for (const char* expected : {"file_root is not a folder", "ConvertList.xml.damaged-",
                                     "VideoRelation.xml.damaged-"})
            EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
        EXPECT_FALSE(report.settingsProblems.empty());
    }
    // The damaged files were kept, and nothing was written in their place
    // that would hide them.
    int aside = 0;
    for (const std::string& name : testutil::ListDir(home.path()))
        if (name.find(".damaged-") != std::string::npos) ++aside;
    EXPECT_EQ(aside, 2);
    EXPECT_EQ(testutil::ReadFile(home / "file_root"), "a plain file where the folder belongs");
    platform::SetDataHome("");
}

// A port another program holds: the report says which and why, the log and
// the window's notice too; once it is free the service comes up and says so.
TEST(ProgramTest, ATakenPortIsToldAndTheServiceComesUpWhenItIsFree) {
    QCoreApplication application(argc, argv);
    testutil::TempDir home;
    platform::SetDataHome(home.path());
    QObject window;
    std::vector<std::pair<quint32, std::string>> ready;
    std::vector<std::pair<bool, std::string>> notices;
    {
        const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(11718);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(holder, 1), 0);

        app::Program program(&window);
        QObject::connect(&program, &app::Program::serviceReady,
                         [&](const QString&, quint32 flags, const QString& why) {
                             ready.emplace_back(flags, why.toStdString());
                         });
        QObject::connect(&program, &app::Program::serviceNotice, [&](bool up, const QString& text) {
            notices.emplace_back(up, text.toStdString());
        });
        EXPECT_TRUE(program.Start("127.0.0.1").started);
        ASSERT_TRUE(WaitFor([&] { return !ready.empty(); }));
        EXPECT_EQ(ready[0].first, conservice::Service::FLAG_HTTP_RUNNING);
        const std::string taken =
            std::string("TCP port 11718 on 127.0.0.1: ") + std::strerror(EADDRINUSE);
        EXPECT_EQ(ready[0].second, taken);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], std::make_pair(false, taken + "; retrying every 3 s"));

        ::close(holder);
        ASSERT_TRUE(WaitFor([&] { return ready.size() == 2; }, 6000));
        EXPECT_EQ(ready[1], std::make_pair(conservice::Service::FLAG_UDP_RUNNING |
                                               conservice::Service::FLAG_HTTP_RUNNING,
                                           std::string()));
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_EQ(notices[1], std::make_pair(true, std::string("127.0.0.1")));
    }
    // Success is logged only once the port listens, after the problem.
    std::string utf8;
    testutil::RunCommand("cat '" + home.path() + "'/PLog/*.log | iconv -f GBK -t UTF-8", &utf8);
    const std::string startedLine = "(ZorvikVRClientDlg):开启服务成功";
    const auto failed =
        utf8.find("(ZorvikVRClientDlg):开启服务失败: TCP port 11718 on 127.0.0.1: ");
    const auto started = utf8.find(startedLine);
    EXPECT_NE(failed, std::string::npos) << utf8;
    EXPECT_NE(started, std::string::npos) << utf8;
    EXPECT_LT(failed, started) << utf8;
    EXPECT_EQ(utf8.find(startedLine, started + 1), std::string::npos) << utf8;
    platform::SetDataHome("");
}

}  // namespace
