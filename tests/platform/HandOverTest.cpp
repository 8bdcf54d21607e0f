// The hand-over between a later copy of the program and the running one:
// the socket, its message and who may use it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/HandOverConnection.h"
#include "platform/HandOverListener.h"
#include "platform/HandOverMessage.h"
#include "platform/HandOverSender.h"

namespace {

using platform::HandOverConnection;
using platform::HandOverListener;

constexpr uid_t kNobody = 65534;

// What the running copy's event loop does: waits for a connection, then
// reads it as its bytes come.
struct Received {
    HandOverConnection::State state = HandOverConnection::State::Reading;
    std::vector<std::string> paths;
    std::string error;
    std::string refused;
};

Received ReceiveOne(HandOverListener& listener, int timeoutMs = 5000) {
    Received out;
    pollfd waiting{listener.fd(), POLLIN, 0};
    if (::poll(&waiting, 1, timeoutMs) != 1) return out;
    const int fd = listener.Accept(&out.refused);
    if (fd < 0) return out;
    HandOverConnection connection(fd);
    for (;;) {
        out.state = connection.ReadAvailable();
        if (out.state != HandOverConnection::State::Reading) break;
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, timeoutMs) != 1) break;
    }
    out.paths = connection.paths();
    out.error = connection.error();
    return out;
}

// A later copy, on a thread of its own since it waits for the answer.
std::future<std::pair<bool, std::string>> SendLater(const std::string& path,
                                                    std::vector<std::string> paths,
                                                    int timeoutMs = 5000) {
    return std::async(std::launch::async, [path, paths = std::move(paths), timeoutMs] {
        std::string error;
        const bool ok = platform::HandOverToRunningCopy(path, paths, timeoutMs, &error);
        return std::make_pair(ok, error);
    });
}

// A socket file as a copy that crashed leaves it: bound, never unlinked.
void LeaveStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(HandOver, FilesReachTheRunningCopyAsSent) {
    const struct {
        const char* what;
        std::vector<std::string> paths;
    } cases[] = {
        {"no files: a copy started bare", {}},
        {"one file", {"/videos/a.mp4"}},
        {"several, names with any byte",
         {"/videos/a.mp4", "/videos/空 格.mkv", "/videos/line\nbreak.avi", "/v/\"q\" $x \\.mov"}},
    };
    testutil::TempDir runtime;
    const std::string path = platform::HandOverSocketPath("ZorvikVRClient.exe", runtime.path());
    EXPECT_EQ(path, runtime / "ZorvikVRClient.exe.sock");
    HandOverListener listener(path);
    ASSERT_TRUE(listener.listening()) << listener.error();
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sender = SendLater(path, c.paths);
        const Received got = ReceiveOne(listener);
        EXPECT_EQ(got.state, HandOverConnection::State::Received) << got.error;
        EXPECT_EQ(got.paths, c.paths);
        const auto [sent, error] = sender.get();
        EXPECT_TRUE(sent) << error;
    }
}

TEST(HandOver, MalformedOrOversizedMessagesAreRefusedWhole) {
    const std::string header = platform::EncodeHandOver({});
    std::vector<std::string> tooMany(platform::kHandOverMaxPaths + 1, "/v.mp4");
    const struct {
        const char* what;
        std::string bytes;
        bool good;
    } cases[] = {
        {"1000 files", platform::EncodeHandOver(std::vector<std::string>(1000, "/v.mp4")), true},
        {"1001 files", platform::EncodeHandOver(tooMany), false},
        {"a relative path", platform::EncodeHandOver({"/a.mp4", "b.mp4"}), false},
        {"an empty path", header + std::string(1, '\0'), false},
        {"cut short", header + "/a.mp4", false},
        {"another program's bytes", "GET / HTTP/1.0\r\n\r\n", false},
        {"over 1 MiB",
         platform::EncodeHandOver({"/" + std::string(platform::kHandOverMaxBytes, 'x')}), false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> paths{"/left over"};
        std::string error;
        EXPECT_EQ(platform::DecodeHandOver(c.bytes, &paths, &error), c.good) << c.what;
        if (!c.good) {
            EXPECT_TRUE(paths.empty()) << c.what;
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }

    // Over the socket the receiver stops reading at the limit and the
    // sender hears the files were not taken.
    testutil::TempDir runtime;
    HandOverListener listener(runtime / "z.sock");
    ASSERT_TRUE(listener.listening()) << listener.error();
    auto sender = SendLater(listener.path(), {"/a.mp4", "relative.mp4"});
    const Received got = ReceiveOne(listener);
    EXPECT_EQ(got.state, HandOverConnection::State::Failed);
    EXPECT_TRUE(got.paths.empty());
    EXPECT_FALSE(sender.get().first);
}

TEST(HandOver, CrashedCopysSocketIsTakenOverAndOthersAreLeftAlone) {
    testutil::TempDir runtime;
    const std::string path = runtime / "ZorvikVRClient.exe.sock";

    // Stale: nobody answers there.
    LeaveStaleSocket(path);
    {
        HandOverListener listener(path);
        ASSERT_TRUE(listener.listening()) << listener.error();
        auto sender = SendLater(path, {"/a.mp4"});
        EXPECT_EQ(ReceiveOne(listener).paths, std::vector<std::string>{"/a.mp4"});
        EXPECT_TRUE(sender.get().first);

        // A live one is not taken from its owner.
        HandOverListener second(path);
        EXPECT_FALSE(second.listening());
        EXPECT_NE(second.error().find("listens"), std::string::npos) << second.error();
    }
    EXPECT_FALSE(testutil::FileExists(path)) << "the socket goes with its listener";

    // A file that is no socket stays as it is.
    testutil::WriteFile(path, "keep me");
    HandOverListener onFile(path);
    EXPECT_FALSE(onFile.listening());
    EXPECT_EQ(testutil::ReadFile(path), "keep me");
    std::string error;
    EXPECT_FALSE(platform::HandOverToRunningCopy(path, {"/a.mp4"}, 100, &error));

    // A copy still starting is waited for; one that never comes is given up.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    auto early = SendLater(path, {"/b.mp4"}, 5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    HandOverListener late(path);
    ASSERT_TRUE(late.listening()) << late.error();
    EXPECT_EQ(ReceiveOne(late).paths, std::vector<std::string>{"/b.mp4"});
    EXPECT_TRUE(early.get().first);
    EXPECT_FALSE(platform::HandOverToRunningCopy(runtime / "none.sock", {}, 150, &error));
}

TEST(HandOver, AnotherUsersSocketOrProcessIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    testutil::TempDir runtime;
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0711), 0);
    const std::string path = runtime / "ZorvikVRClient.exe.sock";

    // Another user's process on our socket (opened up here so that only the
    // peer check stands in its way).
    HandOverListener listener(path);
    ASSERT_TRUE(listener.listening()) << listener.error();
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        const std::string message = platform::EncodeHandOver({"/etc/shadow"});
        ::_exit(::send(fd, message.data(), message.size(), MSG_NOSIGNAL) > 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other user could not connect";
    const Received got = ReceiveOne(listener);
    EXPECT_EQ(got.state, HandOverConnection::State::Reading) << "no connection may be read";
    EXPECT_NE(got.refused.find("user 65534"), std::string::npos) << got.refused;

    // A socket file of another user: a later copy sends nothing there, and a
    // first copy does not take it over.
    testutil::TempDir other;
    const std::string planted = other / "ZorvikVRClient.exe.sock";
    LeaveStaleSocket(planted);
    ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);
    std::string error;
    EXPECT_FALSE(platform::HandOverToRunningCopy(planted, {"/a.mp4"}, 100, &error));
    EXPECT_NE(error.find("not a hand-over socket of this user"), std::string::npos) << error;
    HandOverListener onPlanted(planted);
    EXPECT_FALSE(onPlanted.listening());
    EXPECT_TRUE(testutil::FileExists(planted));
}

}  // namespace
