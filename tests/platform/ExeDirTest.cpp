/*
 * Checks where the program's home folder comes from: first an explicit override, then the
 * ZORVIK_HOME variable, then the folder of the running executable as read from /proc/self/exe.
 * TearDown clears both the variable and the override so later tests see the default.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/ExeDir.h"

namespace {

namespace fs = std::filesystem;

class ExeDirTest : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("ZORVIK_HOME");
        platform::SetExeDir("");
    }
};

TEST_F(ExeDirTest, DefaultsToTheRunningExecutablesFolder) {
    ::unsetenv("ZORVIK_HOME");
    platform::SetExeDir("");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string dir = platform::ExeDir();
    EXPECT_EQ(dir, exe.parent_path().string());
    EXPECT_TRUE(fs::equivalent(dir + "/" + exe.filename().string(), exe));
}

TEST_F(ExeDirTest, OverrideBeatsEnvironmentWhichBeatsExecutable) {
    ::setenv("ZORVIK_HOME", "/tmp/zorvik-home/", 1);
    platform::SetExeDir("");
    EXPECT_EQ(platform::ExeDir(), "/tmp/zorvik-home");

    // Trailing slashes are dropped, doubled ones included. A relative override is made absolute
    // against the current directory, and a lone slash stays a slash.
    platform::SetExeDir("/srv/zorvik//");
    EXPECT_EQ(platform::ExeDir(), "/srv/zorvik");

    platform::SetExeDir("relative/home");
    EXPECT_EQ(platform::ExeDir(), (fs::current_path() / "relative/home").string());

    platform::SetExeDir("/");
    EXPECT_EQ(platform::ExeDir(), "/");

    platform::SetExeDir("");  // back to the environment
    EXPECT_EQ(platform::ExeDir(), "/tmp/zorvik-home");
}

}  // namespace
