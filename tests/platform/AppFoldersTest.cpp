#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/AppFolders.h"

namespace {

namespace fs = std::filesystem;

class AppFoldersTest : public ::testing::Test {
protected:
    void TearDown() override {
        ::unsetenv("ZORVIK_HOME");
        platform::SetDataHome("");
    }
};

TEST_F(AppFoldersTest, DataHomeDefaultsToTheProgramFolder) {
    ::unsetenv("ZORVIK_HOME");
    platform::SetDataHome("");
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string dir = platform::DataHome();
    EXPECT_EQ(dir, exe.parent_path().string());
    EXPECT_EQ(platform::ProgramDir(), dir);
    EXPECT_TRUE(fs::equivalent(dir + "/" + exe.filename().string(), exe));
}

TEST_F(AppFoldersTest, MovingTheDataHomeLeavesTheProgramFolder) {
    const std::string program = platform::ProgramDir();
    ::setenv("ZORVIK_HOME", "/tmp/zorvik-home", 1);
    platform::SetDataHome("/srv/zorvik");
    EXPECT_EQ(platform::DataHome(), "/srv/zorvik");
    EXPECT_EQ(platform::ProgramDir(), program);
    EXPECT_EQ(program, fs::read_symlink("/proc/self/exe").parent_path().string());
}

TEST_F(AppFoldersTest, OverrideBeatsEnvironmentWhichBeatsExecutable) {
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
