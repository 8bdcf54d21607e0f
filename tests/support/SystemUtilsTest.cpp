#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "support/SystemUtils.h"

// Handed to posix_spawn so the sleepers inherit this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

TEST(EnumAdapterAddresses, GivesDottedAddressesWithoutLoopbackOrUnset) {
    for (const std::string& address : support::EnumAdapterAddresses()) {
        in_addr parsed{};
        EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
        EXPECT_NE(address, "0.0.0.0");
        // A match of rfind at position 0 means the address starts with "127.".
        EXPECT_NE(address.rfind("127.", 0), 0u) << address;
    }
}

TEST(NewGuidString, RegistryStyleRandomGuids) {
    const std::regex format(
        "\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string guid = support::NewGuidString();
        ASSERT_TRUE(std::regex_match(guid, format)) << guid;
        seen.insert(guid);
    }
    // Any duplicate among the 1000 would leave the set smaller.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(VersionTexts, OsVersionComesFromTheKernelRelease) {
    const std::string text = support::GetOsVersionText();
    ASSERT_TRUE(std::regex_match(text, std::regex("\\d+\\.\\d+\\.\\d+\\."))) << text;
    utsname name{};
    ASSERT_EQ(::uname(&name), 0);
    // "6.1.0-18-amd64" gives "6.1.0."
    const std::string numbers = text.substr(0, text.size() - 1);
    EXPECT_EQ(std::string(name.release).rfind(numbers, 0), 0u) << name.release;
}

// Children started by one test, killed and reaped by pid whatever happens.
class KillProcessByNameTest : public ::testing::Test {
protected:
    // Kills and reaps each child still listed so none outlives the test or stays a zombie;
    // children already reaped were removed from the list, so a reused pid is never killed.
    void TearDown() override {
        for (pid_t pid : children_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts a copy of sleep installed under `fileName`, once it has really
    // become that program.
    pid_t StartSleeper(const std::string& fileName) {
        const std::string path = dir_ / fileName;
        // Copied once, so a second sleeper with the same name shares the executable path.
        if (!fs::exists(path)) fs::copy_file("/bin/sleep", path);
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
        children_.push_back(pid);
        // Until exec completes, /proc/pid/exe still points at this test binary; matching the
        // copy's path proves the child has become the sleeper.
        WaitUntil([&] {
            std::error_code ec;
            return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() == path;
        });
        return pid;
    }

    // A forked copy of this test that only renames itself and waits.
    pid_t StartRenamedChild(const std::string& processName) {
        const pid_t pid = ::fork();
        // The child never returns into the test; it pauses until the parent kills it.
        if (pid == 0) {
            ::prctl(PR_SET_NAME, processName.c_str());
            for (;;) ::pause();
        }
        children_.push_back(pid);
        // The kernel truncates the name to 15 characters and /proc comm ends with a newline, so
        // the name must fit for the wait to succeed.
        WaitUntil([&] {
            return testutil::ReadFile("/proc/" + std::to_string(pid) + "/comm") ==
                   processName + "\n";
        });
        return pid;
    }

    // Reaps the child if it ends within a few seconds; it is then no longer
    // ours to kill.
    bool KilledBySigkill(pid_t pid) {
        int status = 0;
        pid_t reaped = 0;
        // With WNOHANG, waitpid gives 0 while the child runs, its pid once it is reaped and -1 on
        // error; the wait stops at the first nonzero answer.
        WaitUntil([&] { return (reaped = ::waitpid(pid, &status, WNOHANG)) != 0; });
        // A timeout or an error both report false.
        if (reaped != pid) return false;
        children_.erase(std::find(children_.begin(), children_.end(), pid));
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    bool StillRunning(pid_t pid) {
        int status = 0;
        const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == pid) children_.erase(std::find(children_.begin(), children_.end(), pid));
        // Only 0 means still running; a reaped child or an error both count as not running.
        return reaped == 0;
    }

    template <typename Condition>
    static void WaitUntil(Condition condition) {
        // Up to 500 rounds of 10 ms, about five seconds; a timeout returns silently and the
        // caller's check fails instead.
        for (int i = 0; i < 500 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string Unique(const std::string& prefix) const {
        // The pid suffix keeps names apart when several test processes run at once.
        return prefix + std::to_string(::getpid());
    }

    testutil::TempDir dir_;
    std::vector<pid_t> children_;
};

TEST_F(KillProcessByNameTest, KillsEveryMatchingExecutableIgnoringCase) {
    // Longer than the 15 characters the kernel keeps as process name.
    const std::string name = Unique("ZORVIK-TRANSCODER-");
    const pid_t first = StartSleeper(name);
    const pid_t second = StartSleeper(name);
    // A different name, so this sleeper must survive the kill.
    const pid_t other = StartSleeper(Unique("ZORVIK-OTHER-"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(other, 0);

    std::string lower = name;
    // Lower-casing the name proves the match ignores case.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(support::KillProcessByName(lower), 2);
    EXPECT_TRUE(KilledBySigkill(first));
    EXPECT_TRUE(KilledBySigkill(second));
    EXPECT_TRUE(StillRunning(other));
}

TEST_F(KillProcessByNameTest, MatchesTheProcessNameButNeverTheCaller) {
    const std::string name = Unique("ZKCHILD");
    const pid_t child = StartRenamedChild(name);
    // The lower-case form of Unique("ZKCHILD") matches exactly one child.
    EXPECT_EQ(support::KillProcessByName("zkchild" + std::to_string(::getpid())), 1);
    EXPECT_TRUE(KilledBySigkill(child));

    // The calling process answering to the name is left alone.
    char saved[16] = {};
    ::prctl(PR_GET_NAME, saved);
    ::prctl(PR_SET_NAME, name.c_str());
    // Even though the caller now has the same name, it is excluded from the kill, so the count is
    // 0.
    EXPECT_EQ(support::KillProcessByName(name), 0);
    ::prctl(PR_SET_NAME, saved);
}

}  // namespace
