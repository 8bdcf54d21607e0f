// The program itself, run headless the way a user runs it. Its copies bind
// the fixed ports in the network namespace run-in-netns made for this test,
// apart from any copy running on the machine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "common/QrDecode.h"
#include "common/TestUtil.h"

extern char** environ;

namespace {

std::string ProgramPath() { return std::string(std::getenv("ZORVIK_TEST_BINARY_DIR")) + "/ZorvikVRClient"; }

// The program as a child with its standard output in a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        args.insert(args.begin(), ProgramPath());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        fd_ = out[0];
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    // Reads output until `pattern` matches it; false on time-out or exit.
    bool WaitFor(const std::string& pattern, int timeoutMs = 10000) {
        const std::regex re(pattern);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!std::regex_search(output, re)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            output.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Sends the signal and waits for the exit status.
    int Stop(int signal) {
        ::kill(pid_, signal);
        WaitFor("stopped", 5000);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // kill -9: the program gets no chance to stop anything.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid() const { return pid_; }

    std::string output;

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

// The process's command name and state from /proc/<pid>/stat, and its parent.
struct ProcStat {
    bool exists = false;
    std::string comm;
    char state = '?';
    pid_t ppid = 0;
};

ProcStat ReadStat(pid_t pid) {
    ProcStat st;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) return st;
    const std::size_t open = text.find('(');
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return st;
    st.exists = true;
    st.comm = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 2));
    rest >> st.state >> st.ppid;
    return st;
}

std::vector<pid_t> FfmpegChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stoi(name));
        const ProcStat st = ReadStat(pid);
        if (st.exists && st.ppid == parent && st.comm == "ffmpeg") children.push_back(pid);
    }
    return children;
}

// Gone, or a zombie nobody has reaped yet: in either case it runs no more.
bool RunsWithin(pid_t pid, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const ProcStat st = ReadStat(pid);
        if (!st.exists || st.state == 'Z' || st.state == 'X') return false;
        if (std::chrono::steady_clock::now() > deadline) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(HeadlessProgramTest, PublishesServesAndRemembersFiles) {
    testutil::TempDir home;
    // The program's single-instance lock lives here, apart from any copy the
    // user runs.
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    const std::string clip = home / "clip one.mp4";
    ASSERT_TRUE(testutil::MakeClip(clip, 2, 160, 120, true));
    std::string digest;
    {
        Program program({"--headless", "--ip", "127.0.0.1", "--home", home.path(), "--add", clip,
                         "--add", home / "missing.mp4"});
        ASSERT_TRUE(program.WaitFor("published ([0-9a-f]{32}) ")) << program.output;
        std::smatch m;
        std::regex_search(program.output, m, std::regex("published ([0-9a-f]{32}) (.*) \\("));
        digest = m[1];
        EXPECT_EQ(m[2], clip);
        EXPECT_TRUE(program.WaitFor("missing .*missing.mp4")) << program.output;
        EXPECT_NE(program.output.find("address 127.0.0.1 tcp 11718 up, http 11717 up"),
                  std::string::npos) << program.output;
        // Then the play page's address and its QR code, for a phone to scan
        // off the terminal: lines of the quiet zone's "█" columns, closed by
        // a line of "▀" (the code drawn as light text on a dark ground).
        const std::string playPage =
            "play page (\\S+)\n((?:\xE2\x96\x88[^\n]*\n)+\xE2\x96\x80[^\n]*\n)";
        ASSERT_TRUE(program.WaitFor(playPage)) << program.output;
        std::regex_search(program.output, m, std::regex(playPage));
        EXPECT_EQ(m[1], "http://127.0.0.1:11717/play/");
        testutil::WritePbm(home / "qr.pbm", testutil::ModulesFromQrText(m[2]), 4);
        EXPECT_EQ(testutil::DecodeQr(home / "qr.pbm"), "http://127.0.0.1:11717/play/") << m[2];

        // A second copy leaves at once with status 0; the first goes on.
        std::string out;
        EXPECT_EQ(testutil::RunCommand(ProgramPath() + " --headless --ip 127.0.0.1 --home " +
                                           home.path(), &out), 0);
        EXPECT_EQ(out, "");

        ASSERT_EQ(testutil::RunCommand("curl -sf -o " + home / "copy.mp4" +
                                           " http://127.0.0.1:11717/" + digest, &out), 0) << out;
        EXPECT_EQ(testutil::ReadFile(home / "copy.mp4"), testutil::ReadFile(clip));
        EXPECT_EQ(program.Stop(SIGTERM), 0) << program.output;
    }
    EXPECT_TRUE(testutil::FileExists(home / ("file_root/" + digest)));
    EXPECT_TRUE(testutil::FileExists(home / "config.ini"));

    // The day's log holds the service line in GBK between the writer's own
    // start and exit lines.
    char day[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
    const std::string log = testutil::ReadFile(home / ("PLog/" + std::string(day) + ".log"));
    const std::string started = "(ZorvikVRClientDlg):\xBF\xAA\xC6\xF4\xB7\xFE\xCE\xF1\xB3\xC9\xB9\xA6\r\n";
    EXPECT_NE(log.find(started), std::string::npos) << log;
    EXPECT_NE(log.find("(LogRecorder):NetLogMgrThread exit"), std::string::npos) << log;

    // A second run takes the catalogue back from file_root.
    Program again({"--headless", "--ip", "127.0.0.1", "--home", home.path()});
    EXPECT_TRUE(again.WaitFor("catalogue: 1 descriptor\\(s\\) loaded, list 1: 1, list 2: 0"))
        << again.output;
    EXPECT_EQ(again.Stop(SIGINT), 0);
}

TEST(HeadlessProgramTest, ConvertsPublishesAndRemembersTheResult) {
    testutil::TempDir home;
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    const std::string clip = home / "trip.mp4";
    ASSERT_TRUE(testutil::MakeClip(clip, 4, 320, 240, true));
    std::string sourceDigest, outputDigest, output;
    {
        Program program({"--headless", "--ip", "127.0.0.1", "--home", home.path(), "--convert",
                         clip});
        ASSERT_TRUE(program.WaitFor("converted .* -> (.*)\n", 60000)) << program.output;
        std::smatch m;
        std::regex_search(program.output, m, std::regex("converted .* -> (.*)\n"));
        output = m[1];
        EXPECT_EQ(output, home / "appData/converted/trip.mp4");
        EXPECT_NE(program.output.find("converting 100% " + clip), std::string::npos);
        // The output is published in list 2 and served over HTTP.
        ASSERT_TRUE(program.WaitFor("published ([0-9a-f]{32}) " + output)) << program.output;
        std::regex_search(program.output, m,
                          std::regex("published ([0-9a-f]{32}) " + output));
        outputDigest = m[1];
        std::regex_search(program.output, m, std::regex("published ([0-9a-f]{32}) " + clip));
        sourceDigest = m[1];
        std::string out;
        ASSERT_EQ(testutil::RunCommand("curl -sf -o " + home / "served.mp4" +
                                           " http://127.0.0.1:11717/" + outputDigest, &out), 0)
            << out;
        EXPECT_EQ(testutil::ReadFile(home / "served.mp4"), testutil::ReadFile(output));
        EXPECT_EQ(program.Stop(SIGTERM), 0);
    }
    std::string duration;
    testutil::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + output +
                             "'", &duration);
    EXPECT_NEAR(std::stod(duration), 4.0, 0.2);
    EXPECT_NE(testutil::ReadFile(home / "VideoRelation.xml").find("VideoTargetPath=\"" + output),
              std::string::npos);
    EXPECT_NE(testutil::ReadFile(home / "ConvertList.xml").find("VideoPath=\"" + output),
              std::string::npos);

    // After a restart the converted video stands right behind its source.
    Program again({"--headless", "--ip", "127.0.0.1", "--home", home.path()});
    EXPECT_TRUE(again.WaitFor("library 1: " + clip + "\nlibrary 2: " + output + " \\(converted\\)"))
        << again.output;
    EXPECT_TRUE(again.WaitFor("loaded " + outputDigest)) << again.output;
    EXPECT_EQ(again.Stop(SIGTERM), 0);
}

TEST(HeadlessProgramTest, KilledDuringAConversionLeavesNoTranscoderAndNoPartialOutput) {
    testutil::TempDir home;
    ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
    // Long enough to be caught half-way: a minute of 720p to convert.
    const std::string clip = home / "long trip.mp4";
    ASSERT_TRUE(testutil::MakeClip(clip, 60, 1280, 720, true));
    const std::string output = home / "appData/converted/long trip.mp4";
    {
        Program program({"--headless", "--ip", "127.0.0.1", "--home", home.path(), "--convert",
                         clip});
        ASSERT_TRUE(program.WaitFor("converting [1-9][0-9]*% ", 60000)) << program.output;
        // The transcoder, and a thumbnail maker if one still runs.
        const std::vector<pid_t> children = FfmpegChildrenOf(program.pid());
        ASSERT_FALSE(children.empty()) << program.output;
        ASSERT_TRUE(testutil::FileExists(output));
        EXPECT_NE(testutil::ReadFile(home / "ConvertList.xml")
                      .find("VideoConvertType=\"2\" VideoTargetPath=\"" + output + "\""),
                  std::string::npos);

        program.Kill();
        for (pid_t child : children)
            EXPECT_FALSE(RunsWithin(child, 2000))
                << "ffmpeg " << child << " runs on for a dead parent";
        EXPECT_NE(program.output.find("conversion started " + clip), std::string::npos);
    }
    // The half-written file is still there until the next start.
    EXPECT_TRUE(testutil::FileExists(output));

    Program again({"--headless", "--ip", "127.0.0.1", "--home", home.path()});
    EXPECT_TRUE(again.WaitFor("conversion interrupted " + clip)) << again.output;
    EXPECT_FALSE(testutil::FileExists(output));
    // Nothing stands in the way of the same name: no "long trip(1).mp4" later.
    EXPECT_FALSE(testutil::FileExists(home / "appData/converted/long trip(1).mp4"));
    EXPECT_EQ(again.Stop(SIGTERM), 0) << again.output;
}

TEST(HeadlessProgramTest, CheckUpdateAsksAndLeavesWithoutTheService) {
    testutil::TempDir home;
    std::string out;
    // Port 1 refuses: the check fails, says why, and nothing else starts.
    EXPECT_EQ(testutil::RunCommand("ZORVIK_SERVICE_URL=https://127.0.0.1:1 " + ProgramPath() +
                                       " --check-update --home " + home.path(), &out), 3);
    EXPECT_EQ(out.rfind("update check failed: could not connect to 127.0.0.1:1: ", 0), 0u) << out;
    EXPECT_FALSE(testutil::FileExists(home / "file_root"));
    EXPECT_TRUE(testutil::FileExists(home / "config.ini"));
}

TEST(HeadlessProgramTest, BadOptionsAreRefused) {
    std::string out;
    EXPECT_EQ(testutil::RunCommand(ProgramPath() + " --headless --bogus", &out), 2);
    EXPECT_NE(out.find("unknown option --bogus"), std::string::npos);
    EXPECT_EQ(testutil::RunCommand(ProgramPath() + " --headless --ip", &out), 2);
}

}  // namespace
