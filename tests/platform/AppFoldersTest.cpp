/*
 * Checks how the data home is chosen. By default it is the running executable's folder, read from
 * /proc/self/exe. ZORVIK_HOME overrides that, and a non-empty SetDataHome value overrides both.
 * Trailing slashes are trimmed, and relative paths are made absolute. ProgramDir always stays the
 * executable's folder. DefaultDataHomeFor is also tested as a pure function of the program folder
 * and environment values, choosing between a build layout and an installed layout.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "common/TestUtil.h"
#include "platform/AppFolders.h"

namespace {

namespace fs = std::filesystem;

class AppFoldersTest : public ::testing::Test {
protected:
    // setenv and SetDataHome are process-wide, so both are cleared after each test to give the
    // next one the executable default.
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
    // This also confirms that the folder really holds the running executable, not just a matching
    // path string.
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

    // Trailing slashes are trimmed, so "/srv/zorvik//" becomes "/srv/zorvik", while the root "/"
    // is kept as it is.
    platform::SetDataHome("/srv/zorvik//");
    EXPECT_EQ(platform::DataHome(), "/srv/zorvik");

    platform::SetDataHome("relative/home");
    // A relative override is resolved against the current directory at the time of the call.
    EXPECT_EQ(platform::DataHome(), (fs::current_path() / "relative/home").string());

    platform::SetDataHome("/");
    EXPECT_EQ(platform::DataHome(), "/");

    // Clearing the override falls back to ZORVIK_HOME, not straight to the executable folder.
    platform::SetDataHome("");  // back to the environment
    EXPECT_EQ(platform::DataHome(), "/tmp/zorvik-home");
}

// Where the data home goes for a copy in its build folder and an installed one.
TEST(AppFoldersLayout, InstalledCopiesKeepTheirDataUnderTheXdgDataHome) {
    testutil::TempDir root;
    const std::string build = root / "build";
    const std::string prefix = root / "usr";
    fs::create_directories(build);
    fs::create_directories(prefix + "/bin");
    fs::create_directories(prefix + "/share/ZorvikVRClient/SkinRes");
    // A "bin" folder without the installed files is no installation.
    fs::create_directories(root / "loose/bin");

    // prefix/bin counts as installed because prefix/share holds the application folder with
    // SkinRes, and that folder is returned. The build folder and loose/bin both get "".
    EXPECT_EQ(platform::InstalledResourceDir(prefix + "/bin"), prefix + "/share/ZorvikVRClient");
    EXPECT_EQ(platform::InstalledResourceDir(build), "");
    EXPECT_EQ(platform::InstalledResourceDir(root / "loose/bin"), "");

    struct Case {
        const char* what;
        std::string programDir;
        const char* zorvikHome;
        const char* xdgDataHome;
        std::string home;
        std::string expected;
    };
    // A non-empty ZORVIK_HOME wins in every layout and has its trailing slash trimmed. An
    // installed copy uses XDG_DATA_HOME only when it is absolute and non-empty, and otherwise
    // home/.local/share. A non-installed program folder is its own data home, and an empty
    // ZORVIK_HOME counts as unset.
    const Case cases[] = {
        {"build folder", build, nullptr, "/x/data", "/home/u", build},
        {"build folder, ZORVIK_HOME", build, "/srv/z/", nullptr, "/home/u", "/srv/z"},
        {"installed, XDG_DATA_HOME", prefix + "/bin", nullptr, "/x/data", "/home/u",
         "/x/data/ZorvikVRClient"},
        {"installed, default", prefix + "/bin", nullptr, nullptr, "/home/u",
         "/home/u/.local/share/ZorvikVRClient"},
        {"installed, relative XDG_DATA_HOME ignored", prefix + "/bin", nullptr, "rel", "/home/u",
         "/home/u/.local/share/ZorvikVRClient"},
        {"installed, empty XDG_DATA_HOME ignored", prefix + "/bin", "", "", "/home/u",
         "/home/u/.local/share/ZorvikVRClient"},
        {"installed, ZORVIK_HOME wins", prefix + "/bin", "/srv/z", "/x/data", "/home/u", "/srv/z"},
        {"loose bin folder", root / "loose/bin", nullptr, "/x/data", "/home/u", root / "loose/bin"},
    };
    for (const Case& c : cases) {
        // The environment values are passed as arguments, so these cases need no setenv and cannot
        // leak into other tests.
        EXPECT_EQ(platform::DefaultDataHomeFor(c.programDir, c.zorvikHome, c.xdgDataHome, c.home),
                  c.expected)
            << c.what;
    }
}

}  // namespace
