/*
 * Checks the log-in start entry: how a program path is quoted for the entry's command line, how a
 * fresh entry is built while keeping the user's Hidden and autostart-enabled switches from an old
 * one, and how an installed copy reuses its menu entry's command. The fixture tests then register
 * the running executable and check where the entry lands for different HOME and XDG_CONFIG_HOME
 * settings. They also show that a blocked autostart folder makes registration fail and turns up as
 * one problem from LoadSettings. Finally, setting AutoRun to 0 leaves an existing entry exactly as
 * the user left it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SettingsFixture.h"
#include "support/AutoRun.h"

namespace support {
namespace {

namespace fs = std::filesystem;
using settingstest::SettingsFixture;

// The whole argument is wrapped in double quotes. A double quote, dollar sign, backtick and
// backslash each get a backslash in front, and a percent sign is doubled. A space, a single quote
// and shell characters such as ; & | < > ~ * ? # ( ) pass unchanged, because the surrounding
// quotes already cover them.
TEST(AutoRunEntryTest, ExecArgumentsAreQuotedAndEscaped) {
    const struct {
        const char* arg;
        const char* quoted;
    } cases[] = {
        {"/opt/zorvik/ZorvikVRClient", R"("/opt/zorvik/ZorvikVRClient")"},
        {"/home/me/VR Player/Z", R"("/home/me/VR Player/Z")"},
        {R"(/a"b)", R"("/a\"b")"},
        {"/$HOME/`id`/x", R"("/\$HOME/\`id\`/x")"},
        {R"(/back\slash)", R"("/back\\slash")"},
        {"/100%/x", R"("/100%%/x")"},
        {"/it's;&|<>~*?#()", R"x("/it's;&|<>~*?#()")x"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuoteExecArgument(c.arg), c.quoted) << c.arg;
}

TEST(AutoRunEntryTest, EntryStartsTheProgramAndKeepsTheUsersSwitches) {
    // The old entry is read with CR LF ends. Only its Hidden and autostart-enabled lines carry
    // over, and its Name and Exec are replaced. The Hidden=false in the [Desktop Action x] group
    // is ignored, and the new entry uses bare LF line ends.
    EXPECT_EQ(BuildAutoRunEntry("/opt/zorvik/ZorvikVRClient", "",
                                "[Desktop Entry]\r\n"
                                "Name=Old\r\n"
                                "Hidden=true\r\n"
                                "X-GNOME-Autostart-enabled=false\r\n"
                                "Exec=/old/path\r\n"
                                "[Desktop Action x]\r\n"
                                "Hidden=false\r\n"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=ZorvikVRClient\n"
              "Exec=\"/opt/zorvik/ZorvikVRClient\"\n"
              "Terminal=false\n"
              "Hidden=true\n"
              "X-GNOME-Autostart-enabled=false\n");

    // The argument's backslash escape is escaped once more as a string value.
    const std::string entry = BuildAutoRunEntry("/opt/a\\b/Z", "/srv/vr home", "");
    // Trace: the path /opt/a\b/Z is quoted with its backslash doubled, and that is escaped again
    // as a string value, so the file holds four backslashes, spelled as eight in this literal. A
    // non-empty second argument appends --home and its own quoted path.
    EXPECT_NE(entry.find("\nExec=\"/opt/a\\\\\\\\b/Z\" --home \"/srv/vr home\"\n"),
              std::string::npos)
        << entry;
}

// An installed copy starts at log-in as its menu entry starts it.
TEST(AutoRunEntryTest, InstalledCopyUsesTheMenuEntrysCommand) {
    // Only the Exec value of the [Desktop Entry] group is taken, even when another group comes
    // first. A trailing field code such as %F, %U or %f is dropped along with CR, quoting in the
    // value is kept as written, and an entry without Exec gives an empty string.
    const struct {
        const char* entry;
        const char* command;
    } cases[] = {
        {"[Desktop Entry]\nName=Z\nExec=ZorvikVRClient %F\n", "ZorvikVRClient"},
        {"[Desktop Entry]\r\nExec=env A=1 ZorvikVRClient --x %U\r\n", "env A=1 ZorvikVRClient --x"},
        {"[Desktop Action a]\nExec=other\n[Desktop Entry]\nExec=\"/opt/a\\\\b/Z\" %f\n",
         "\"/opt/a\\\\b/Z\""},
        {"[Desktop Entry]\nName=Z\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(InstalledExecCommand(c.entry), c.command) << c.entry;

    // With a menu command as the fourth argument, Exec uses that command bare instead of the
    // quoted executable path, and --home with the quoted folder follows it.
    EXPECT_EQ(BuildAutoRunEntry("/usr/bin/ZorvikVRClient", "/srv/vr", "", "ZorvikVRClient"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=ZorvikVRClient\n"
              "Exec=ZorvikVRClient --home \"/srv/vr\"\n"
              "Terminal=false\n");
}

class AutoRunTest : public SettingsFixture {};

TEST_F(AutoRunTest, RegisterWritesTheEntryForTheRunningProgram) {
    // The entry must name the running binary, so the expected Exec line is built from
    // /proc/self/exe rather than from a fixed path.
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string execLine = "\nExec=\"" + exe + "\" --home \"" + home() + "\"\n";
    const std::string homeDir = dir_ / "userhome";

    const struct {
        const char* name;
        std::optional<std::string> xdgConfigHome;
        std::string expectedPath;
    } cases[] = {
        {"XDG_CONFIG_HOME", xdg(), autostartEntry()},
        {"XDG_CONFIG_HOME with a trailing slash", xdg() + "/", autostartEntry()},
        {"no XDG_CONFIG_HOME", std::nullopt, homeDir + "/.config/autostart/ZorvikVRClient.desktop"},
        {"relative XDG_CONFIG_HOME", std::string("relative/config"),
         homeDir + "/.config/autostart/ZorvikVRClient.desktop"},
    };
    // Both folders are removed at the start of each case, so the file found afterwards is proven
    // written by this case's registration and not left over from an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(xdg());
        fs::remove_all(homeDir);
        ::setenv("HOME", homeDir.c_str(), 1);
        // A relative XDG_CONFIG_HOME is handled like an unset one and falls back to HOME/.config.
        // The check after the loop confirms that no relative folder was created in the working
        // directory.
        if (c.xdgConfigHome) {
            ::setenv("XDG_CONFIG_HOME", c.xdgConfigHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(AutoRunEntryPath(), c.expectedPath);
        std::string error;
        ASSERT_TRUE(RegisterAutoRun(&error)) << error;
        const std::string entry = testutil::ReadFile(c.expectedPath);
        // rfind with start position 0 only matches at the very beginning, so this checks that the
        // file starts with the group header.
        EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
        EXPECT_NE(entry.find(execLine), std::string::npos) << entry;
    }
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(AutoRunTest, FailureLeavesThingsAsTheyWere) {
    // A plain file where the autostart folder belongs makes creating the folder fail; the error
    // must name that path, and the file must keep its contents.
    testutil::WriteFile(xdg() + "/autostart", "a file where the folder should be");
    std::string error;
    EXPECT_FALSE(RegisterAutoRun(&error));
    EXPECT_NE(error.find(xdg() + "/autostart"), std::string::npos) << error;
    EXPECT_EQ(testutil::ReadFile(xdg() + "/autostart"), "a file where the folder should be");

    // Base-AutoRun 1 at start-up: the failure is among the texts to log.
    testutil::WriteFile(configIni(), "[NormalSetting]\r\nBase-AutoRun=1\r\n[VideoSetting]\r\n");
    // LoadSettings reports the registration failure as a problem text instead of failing, and the
    // AutoRun value still reads back as 1.
    const std::vector<std::string> problems = LoadSettings();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("start at log-in"), std::string::npos) << problems[0];
    EXPECT_EQ(Settings().AutoRun, 1);
}

// Once the entry exists it stays the user's. Setting AutoRun to 0 leaves the entry in place, and
// setting it back to 1 leaves the file byte for byte as edited, the appended Hidden=true included.
TEST_F(AutoRunTest, TurningItOffNeverRemovesTheEntry) {
    testutil::WriteFile(configIni(), "[NormalSetting]\r\nBase-AutoRun=1\r\n[VideoSetting]\r\n");
    // An empty problem list means registration succeeded, so the entry file must now exist.
    ASSERT_EQ(LoadSettings(), std::vector<std::string>{});
    ASSERT_TRUE(fs::exists(autostartEntry()));

    // The user switched it off in the desktop's start-up settings.
    const std::string disabled = testutil::ReadFile(autostartEntry()) + "Hidden=true\n";
    testutil::WriteFile(autostartEntry(), disabled);

    testutil::WriteFile(configIni(), "[NormalSetting]\r\nBase-AutoRun=0\r\n[VideoSetting]\r\n");
    ASSERT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(testutil::ReadFile(autostartEntry()), disabled);

    // Registering again keeps the user's switch.
    testutil::WriteFile(configIni(), "[NormalSetting]\r\nBase-AutoRun=1\r\n[VideoSetting]\r\n");
    ASSERT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(testutil::ReadFile(autostartEntry()), disabled);
}

}  // namespace
}  // namespace support
