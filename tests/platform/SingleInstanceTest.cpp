#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "common/TestUtil.h"
#include "platform/ChildProcess.h"
#include "platform/SingleInstance.h"

namespace {

using platform::ChildOutcome;
using platform::ChildProcess;
using platform::InstanceCheck;

TEST(SingleInstance, TwoCopiesStartedTogetherLeaveExactlyOneRunning) {
    testutil::TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    // Each round starts with the lock free again: the holder of the round
    // before was killed, and the lock went with it.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildProcess copies[2];
        ASSERT_TRUE(copies[0].Start(INSTANCE_PROBE, {}));
        ASSERT_TRUE(copies[1].Start(INSTANCE_PROBE, {}));

        // Both have decided before the holder is let go.
        ChildProcess::ReadResult first[2];
        std::string chunks[2];
        for (int i = 0; i < 2; ++i) first[i] = copies[i].Read(chunks[i], 4095, 10000);

        int holders = 0;
        int ended = 0;
        for (int i = 0; i < 2; ++i) {
            ChildProcess& copy = copies[i];
            if (first[i] == ChildProcess::ReadResult::Data) {
                EXPECT_EQ(chunks[i], "holding");
                ++holders;
                // It keeps running: nothing more to read, no end.
                std::string more;
                EXPECT_EQ(copy.Read(more, 4095, 100), ChildProcess::ReadResult::Timeout);
                EXPECT_EQ(copy.outcome().kind, ChildOutcome::Kind::Running);
            } else {
                ASSERT_EQ(first[i], ChildProcess::ReadResult::End);
                const ChildOutcome outcome = copy.Wait();
                EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Exited) << outcome.Describe();
                EXPECT_EQ(outcome.exitCode, 0);
                ++ended;
            }
        }
        EXPECT_EQ(holders, 1);
        EXPECT_EQ(ended, 1);
        for (ChildProcess& copy : copies) copy.Kill();  // the holder; the other is reaped
    }
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

TEST(SingleInstance, LockIsPerFileAndNotInheritedByChildren) {
    testutil::TempDir folder;
    {
        platform::SingleInstanceLock first("ZorvikVRClient.exe", folder.path());
        ASSERT_EQ(first.state(), InstanceCheck::First) << first.error();
        EXPECT_EQ(first.path(), folder / "ZorvikVRClient.exe.lock");

        platform::SingleInstanceLock second("ZorvikVRClient.exe", folder.path());
        EXPECT_EQ(second.state(), InstanceCheck::AlreadyRunning);
        platform::SingleInstanceLock other("Other.exe", folder.path());
        EXPECT_EQ(other.state(), InstanceCheck::First);

        // A child started the plain way (fork and exec through a shell, which
        // passes on every descriptor not marked close-on-exec) has no handle
        // on the lock file, so it cannot keep the lock after we end.
        std::string fds;
        ASSERT_EQ(testutil::RunCommand("ls -l /proc/self/fd/", &fds), 0);
        EXPECT_EQ(fds.find("ZorvikVRClient.exe.lock"), std::string::npos) << fds;
    }
    platform::SingleInstanceLock again("ZorvikVRClient.exe", folder.path());
    EXPECT_EQ(again.state(), InstanceCheck::First);

    platform::SingleInstanceLock nowhere("ZorvikVRClient.exe", folder / "missing");
    EXPECT_EQ(nowhere.state(), InstanceCheck::Unchecked);
    EXPECT_NE(nowhere.error().find(folder / "missing"), std::string::npos) << nowhere.error();
}

}  // namespace
