/*
 * Tests the keep-awake helper against a private dbus-daemon and the fake power service, reading
 * the service's record file to see which inhibitors were taken and released. The fixture points
 * both bus variables at a dead address before and after each test. StartBus points them at the
 * private bus only after the service has written "ready". Tests cover taking and releasing the
 * sleep and screensaver inhibitors, a missing bus, a missing screensaver, and requests and
 * releases from several threads.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/ChildProcess.h"
#include "platform/KeepAwake.h"

namespace {

using platform::ChildProcess;
using platform::KeepAwake;
using Clock = std::chrono::steady_clock;

// No such path exists, so any attempt to connect there fails.
constexpr char kDeadBus[] = "unix:path=/nonexistent/zorvik-test-bus";

// Lets everything through; only this test's processes ever connect.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Each search starts one byte past the last match, so overlapping occurrences are counted too.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A private dbus-daemon and a fake logind/screensaver on it; both bus
// variables point at it for the test's length and at a dead address after, so
// no test ever reaches the machine's own buses.
class KeepAwakeBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Setting the dead address first means a test that never starts the bus, like the no-bus
        // test, cannot reach a real one.
        PointBusesAt(kDeadBus);
        socket_ = dir_ / "bus";
        std::string config = kBusConfig;
        // 8 is the length of "@SOCKET@", so the whole placeholder is replaced by the socket path.
        config.replace(config.find("@SOCKET@"), 8, socket_);
        testutil::WriteFile(dir_ / "bus.conf", config);
    }

    void TearDown() override {
        // Killed by pid and reaped by their ChildProcess objects.
        service_.reset();
        daemon_.reset();
        PointBusesAt(kDeadBus);
    }

    static void PointBusesAt(const std::string& address) {
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    void StartBus(bool withScreenSaver = true) {
        daemon_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(daemon_->Start("dbus-daemon", {"--config-file=" + (dir_ / "bus.conf"),
                                                   "--nofork", "--nopidfile", "--nosyslog"}))
            << daemon_->outcome().Describe();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        // dbus-daemon creates the socket file when it listens, so its appearance serves as the
        // readiness sign, waited for at most 10 s.
        while (!testutil::FileExists(socket_) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(testutil::FileExists(socket_)) << "dbus-daemon did not come up";
        const std::string address = "unix:path=" + socket_;

        service_ = std::make_unique<ChildProcess>();
        std::vector<std::string> args = {address, Record()};
        if (!withScreenSaver) args.push_back("--no-screensaver");
        ASSERT_TRUE(service_->Start(FAKE_POWER_SERVICE, args));
        // The variables switch to the private bus only after the service owns its names, so the
        // code under test never sees the bus without them.
        ASSERT_TRUE(WaitForRecord("ready\n", 1));
        PointBusesAt(address);
    }

    // The record file lives in the fixture's temporary folder and is passed to the service as its
    // second argument.
    std::string Record() const { return dir_ / "record.txt"; }
    std::string Recorded() const { return testutil::ReadFile(Record()); }

    // Waits until `what` appears `times` times in the service's record.
    bool WaitForRecord(const std::string& what, int times) const {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            if (Count(Recorded(), what) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    testutil::TempDir dir_;
    std::string socket_;
    std::unique_ptr<ChildProcess> daemon_;
    std::unique_ptr<ChildProcess> service_;
};

// The expected login1 line shows how the flags map: system and display required become sleep:idle
// in block mode, with the helper's name and reason as who and why.
TEST_F(KeepAwakeBus, RequestHoldsTheInhibitorUntilTheContinuousAloneCall) {
    StartBus();
    KeepAwake keepAwake("ZorvikVRClient", "Converting videos");

    const auto taken = keepAwake.SetExecutionState(
        KeepAwake::kContinuous | KeepAwake::kSystemRequired | KeepAwake::kDisplayRequired);
    EXPECT_TRUE(taken.systemHeld);
    EXPECT_TRUE(taken.displayHeld);
    EXPECT_EQ(taken.report, "");
    ASSERT_TRUE(WaitForRecord("ScreenSaver.Inhibit", 1));
    std::smatch cookie;
    const std::string afterRequest = Recorded();
    EXPECT_NE(afterRequest.find("login1.Inhibit what=sleep:idle who=ZorvikVRClient "
                                "why=Converting videos mode=block\n"),
              std::string::npos)
        << afterRequest;
    // The cookie is captured so the later UnInhibit can be matched to exactly this screensaver
    // inhibit.
    ASSERT_TRUE(std::regex_search(
        afterRequest, cookie,
        std::regex(
            "ScreenSaver.Inhibit app=ZorvikVRClient reason=Converting videos cookie=(\\d+)")))
        << afterRequest;

    // Asking again while held takes nothing more, and the descriptor stays ours.
    EXPECT_TRUE(keepAwake.Request().systemHeld);
    // The pause gives any duplicate Inhibit or early release time to reach the record before
    // counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Count(Recorded(), "Inhibit what="), 1);
    EXPECT_EQ(Count(Recorded(), "ScreenSaver.Inhibit"), 1);
    EXPECT_EQ(Count(Recorded(), "login1.released"), 0) << "inhibitor let go early";

    // kContinuous alone, without any required flag, releases both inhibitors.
    const auto released = keepAwake.SetExecutionState(KeepAwake::kContinuous);
    EXPECT_FALSE(released.systemHeld);
    EXPECT_FALSE(released.displayHeld);
    EXPECT_TRUE(WaitForRecord("login1.released", 1)) << Recorded();
    EXPECT_TRUE(WaitForRecord("ScreenSaver.UnInhibit cookie=" + cookie[1].str() + "\n", 1))
        << Recorded();

    // Releasing with nothing held calls nobody; destroying a holder releases.
    keepAwake.Release();
    EXPECT_EQ(Count(Recorded(), "UnInhibit"), 1);
    {
        // A default-constructed helper also takes the inhibitors, and its destructor gives them
        // back, which the second release and UnInhibit lines show.
        KeepAwake scoped;
        EXPECT_TRUE(scoped.Request().systemHeld);
    }
    EXPECT_TRUE(WaitForRecord("login1.released", 2)) << Recorded();
    EXPECT_TRUE(WaitForRecord("UnInhibit", 2)) << Recorded();
}

TEST_F(KeepAwakeBus, WithoutABusOneLineIsReportedOnce) {
    KeepAwake keepAwake;  // both variables name a socket that does not exist
    const auto first = keepAwake.Request();
    EXPECT_FALSE(first.systemHeld);
    EXPECT_FALSE(first.displayHeld);
    // One report names both the system and display failures on a single line. Later calls stay
    // silent, even across a Release, so a missing bus is reported once.
    EXPECT_NE(first.report.find("system"), std::string::npos) << first.report;
    EXPECT_NE(first.report.find("display"), std::string::npos) << first.report;
    EXPECT_EQ(first.report.find('\n'), std::string::npos) << first.report;
    EXPECT_EQ(keepAwake.Request().report, "");
    EXPECT_EQ(keepAwake.Release().report, "");
    EXPECT_EQ(keepAwake.Request().report, "");
}

TEST_F(KeepAwakeBus, WithoutAScreenSaverTheSleepInhibitorStillWorks) {
    StartBus(/*withScreenSaver=*/false);
    KeepAwake keepAwake;
    const auto first = keepAwake.Request();
    EXPECT_TRUE(first.systemHeld);
    EXPECT_FALSE(first.displayHeld);
    // The report names the missing screensaver service but not the system part, since the sleep
    // inhibitor was taken.
    EXPECT_NE(first.report.find("org.freedesktop.ScreenSaver"), std::string::npos) << first.report;
    EXPECT_EQ(first.report.find("system"), std::string::npos) << first.report;

    // The next request retries only the display, and says nothing new.
    EXPECT_EQ(keepAwake.Request().report, "");
    keepAwake.Release();
    EXPECT_TRUE(WaitForRecord("login1.released", 1)) << Recorded();
    // Only one login1.Inhibit over two requests: the held sleep inhibitor is not taken again while
    // the display is retried.
    EXPECT_EQ(Count(Recorded(), "login1.Inhibit"), 1);
}

TEST_F(KeepAwakeBus, ConcurrentRequestsAndReleasesStayBalanced) {
    StartBus();
    KeepAwake keepAwake;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&keepAwake, t] {
            for (int i = 0; i < 20; ++i) {
                // Threads start out of phase, so requests and releases from all three interleave.
                if ((i + t) % 2 == 0) {
                    keepAwake.Request();
                } else {
                    keepAwake.Release();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // A final Release after the join leaves nothing held, whatever order the threads ran in.
    keepAwake.Release();
    EXPECT_FALSE(keepAwake.SystemHeld());

    // Every login1 inhibit must be matched by a release and a screensaver UnInhibit, and both
    // kinds of inhibit must have been taken the same number of times.
    const int inhibits = Count(Recorded(), "login1.Inhibit");
    EXPECT_GT(inhibits, 0);
    EXPECT_TRUE(WaitForRecord("login1.released", inhibits)) << Recorded();
    EXPECT_TRUE(WaitForRecord("ScreenSaver.UnInhibit", inhibits)) << Recorded();
    EXPECT_EQ(Count(Recorded(), "ScreenSaver.Inhibit"), inhibits);
}

}  // namespace
