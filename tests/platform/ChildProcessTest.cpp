#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/ChildProcess.h"

namespace {

using platform::ChildOutcome;
using platform::ChildProcess;
using Kind = ChildOutcome::Kind;

// Reads until the pipe closes; every chunk appended in arrival order.
std::string ReadAll(ChildProcess& child, int* chunks = nullptr) {
    std::string all;
    std::string chunk;
    int count = 0;
    while (child.Read(chunk) == ChildProcess::ReadResult::Data) {
        all += chunk;
        ++count;
    }
    if (chunks) *chunks = count;
    return all;
}

// True while `pid` exists in any state, a zombie included.
bool ProcessExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// True while `pid` runs: it exists and is not a zombie waiting to be reaped.
bool ProcessRuns(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

bool WaitUntilGone(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ProcessRuns(pid)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct RunCase {
    const char* name;
    std::string program;  // empty: the fake child
    std::vector<std::string> args;
    std::string output;
    Kind kind;
    int value;  // exit code, signal or errno
};

TEST(ChildProcess, OutcomesAndMergedOutputTable) {
    testutil::TempDir dir;
    const std::string notExecutable = dir / "ffmpeg";
    testutil::WriteFile(notExecutable, "#!/bin/sh\necho never\n");
    ::chmod(notExecutable.c_str(), 0644);

    // A descriptor of ours that is not close-on-exec must still not reach the child.
    const int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);

    const std::vector<RunCase> cases = {
        {"progress with carriage returns, then an exit code",
         "",
         {"out:frame=  1 time=00:00:01.00\r", "err:frame=  2 time=00:00:02.00\r", "out:frame=  3 ",
          "err:time=00:00:03.00\r", "err:\nerror text\n", "exit:3"},
         "frame=  1 time=00:00:01.00\rframe=  2 time=00:00:02.00\rframe=  3 "
         "time=00:00:03.00\r\nerror text\n",
         Kind::Exited,
         3},
        {"order kept across pauses",
         "",
         {"err:a", "sleep:30", "out:b", "sleep:30", "err:c"},
         "abc",
         Kind::Exited,
         0},
        {"output larger than one chunk",
         "",
         {"out:" + std::string(10000, 'x')},
         std::string(10000, 'x'),
         Kind::Exited,
         0},
        {"crash after output", "", {"out:before", "crash"}, "before", Kind::Crashed, SIGSEGV},
        {"standard input is empty", "", {"stdin"}, "stdin:eof", Kind::Exited, 0},
        {"no descriptor passed on", "", {"fds"}, "fds:", Kind::Exited, 0},
        {"missing program", dir / "missing/ffmpeg", {}, "", Kind::CouldNotStart, ENOENT},
        {"missing program on PATH", "zorvik-no-such-program", {}, "", Kind::CouldNotStart, ENOENT},
        {"file without execute permission", notExecutable, {}, "", Kind::CouldNotStart, EACCES},
        {"arguments are not split or expanded by a shell",
         "/bin/echo",
         {"a  b", "$HOME", "*", "'q'"},
         "a  b $HOME * 'q'\n",
         Kind::Exited,
         0},
    };

    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess child;
        const bool started = child.Start(c.program.empty() ? FAKE_CHILD : c.program, c.args);
        EXPECT_EQ(started, c.kind != Kind::CouldNotStart);
        EXPECT_EQ(ReadAll(child), c.output);
        const ChildOutcome outcome = child.Wait();
        EXPECT_EQ(outcome.kind, c.kind) << outcome.Describe();
        switch (c.kind) {
            case Kind::Exited:
                EXPECT_EQ(outcome.exitCode, c.value);
                break;
            case Kind::Crashed:
                EXPECT_EQ(outcome.signal, c.value);
                EXPECT_FALSE(outcome.killed);
                break;
            default:
                EXPECT_EQ(outcome.error, c.value) << outcome.Describe();
        }
    }
    ::close(leaky);
}

TEST(ChildProcess, KillEndsOnlyItsOwnChildWhileAnotherThreadReads) {
    ChildProcess victim;
    ChildProcess bystander;  // same program, same name
    ASSERT_TRUE(victim.Start(FAKE_CHILD, {"out:ready", "sleep:20000", "exit:9"}));
    ASSERT_TRUE(bystander.Start(FAKE_CHILD, {"out:ready", "sleep:600", "out:done", "exit:4"}));
    std::string chunk;
    ASSERT_EQ(victim.Read(chunk, 4095, 5000), ChildProcess::ReadResult::Data);
    EXPECT_EQ(chunk, "ready");
    EXPECT_EQ(victim.Read(chunk, 4095, 50), ChildProcess::ReadResult::Timeout);

    // The job thread blocks in Read; the user-interface thread asks for the stop.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        victim.Kill();
    });
    EXPECT_EQ(ReadAll(victim), "");
    stopper.join();
    const ChildOutcome killed = victim.Wait();
    EXPECT_EQ(killed.kind, Kind::Crashed);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_TRUE(killed.killed);
    EXPECT_FALSE(ProcessExists(victim.pid())) << "left a zombie";

    // The other child carries on and ends on its own.
    EXPECT_TRUE(ProcessExists(bystander.pid()));
    EXPECT_EQ(ReadAll(bystander), "readydone");
    const ChildOutcome finished = bystander.Wait();
    EXPECT_EQ(finished.kind, Kind::Exited);
    EXPECT_EQ(finished.exitCode, 4);

    // Killing or waiting again after the reap touches no process.
    victim.Kill();
    EXPECT_EQ(victim.Wait().kind, Kind::Crashed);
}

TEST(ChildProcess, NoZombieAfterAnEndOrADestroyWhileRunning) {
    pid_t ended = 0;
    pid_t running = 0;
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(FAKE_CHILD, {"exit:0"}));
        ended = child.pid();
        EXPECT_EQ(ReadAll(child), "");
        // Destroyed without Wait: the destructor reaps.
    }
    {
        ChildProcess child;
        ASSERT_TRUE(child.Start(FAKE_CHILD, {"out:x", "sleep:20000"}));
        running = child.pid();
        std::string chunk;
        ASSERT_EQ(child.Read(chunk, 4095, 5000), ChildProcess::ReadResult::Data);
    }
    for (pid_t pid : {ended, running}) {
        EXPECT_FALSE(ProcessExists(pid)) << pid;
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

// The kernel's parent-death signal follows the thread that forked: a child
// started from a worker thread that then retires must keep running.
TEST(ChildProcess, OutlivesTheThreadThatStartedIt) {
    ChildProcess child;
    bool started = false;
    std::thread([&] { started = child.Start(FAKE_CHILD, {"sleep:300", "out:alive"}); }).join();
    ASSERT_TRUE(started);
    EXPECT_EQ(ReadAll(child), "alive");
    const ChildOutcome outcome = child.Wait();
    EXPECT_EQ(outcome.kind, Kind::Exited) << outcome.Describe();
}

// kill -9 of the program ends its children (started from threads that have
// ended since) at once; none is left converting for a parent that is gone.
TEST(ChildProcess, ChildrenDieWithTheirProgram) {
    ChildProcess program;
    ASSERT_TRUE(program.Start(SPAWN_PROBE, {"3", FAKE_CHILD, "sleep:20000"}));
    std::string output;
    std::string chunk;
    while (output.find("ready\n") == std::string::npos &&
           program.Read(chunk, 4095, 10000) == ChildProcess::ReadResult::Data)
        output += chunk;
    std::vector<pid_t> children;
    const std::regex line("child ([0-9]+)\n");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        children.push_back(static_cast<pid_t>(std::stoi((*it)[1])));
    ASSERT_EQ(children.size(), 3u) << output;
    for (pid_t pid : children) EXPECT_TRUE(ProcessRuns(pid)) << pid;

    program.Kill();
    EXPECT_EQ(program.Wait().signal, SIGKILL);
    for (pid_t pid : children) EXPECT_TRUE(WaitUntilGone(pid, 2000)) << "still running: " << pid;
}

}  // namespace
