#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/AppFolders.h"

namespace {

namespace fs = std::filesystem;

class ExeDirTest : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("ZORVIK_HOME");
        platform::SetDataHome("");
    }
};

TEST_F(ExeDirTest, DefaultsToTheRunningExecutablesFolder) {
    ::unsetenv("ZORVIK_HOME");
    platform::SetDataHome("");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string dir = platform::DataHome();
    EXPECT_EQ(dir, exe.parent_path().string());
    EXPECT_TRUE(fs::equivalent(dir + "/" + exe.filename().string(), exe));
}

TEST_F(ExeDirTest, OverrideBeatsEnvironmentWhichBeatsExecutable) {
    ::setenv("ZORVIK_HOME", "/tmp/zorvik-home/", 1);
    platform::SetDataHome("");
    EXPECT_EQ(platform::DataHome(), "/tmp/zorvik-home");

    platform::SetDataHome("/srv/zorvik//");
    EXPECT_EQ(platform::DataHome(), "/srv/zorvik");

    platform::SetDataHome("relative/home");
    EXPECT_EQ(platform::DataHome(), (fs::current_path() / "relative/home").string());

    platform::SetDataHome("/");
    EXPECT_EQ(platform::DataHome(), "/");

    platform::SetDataHome("");  // back to the environment
    EXPECT_EQ(platform::DataHome(), "/tmp/zorvik-home");
}

}  // namespace
