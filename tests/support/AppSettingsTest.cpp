/*
 * Checks how the program's settings file is read, defaulted, written back and kept across starts,
 * all inside the program folder that SettingsFixture provides. LoadSettings fills the shared
 * Settings() record from config.ini and returns texts for the log. ResolveOutputFolders then fixes
 * the output folders that GetConvertedDir and GetDownloadDir report. SaveSettings writes the
 * record back, keeping unknown lines and the file's code page, GBK or UTF-8 after a byte-order
 * mark. Tests call them in that order, and a changed path only takes effect at the next start.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "SettingsFixture.h"
#include "support/AppSettings.h"

namespace support {

// Compares every field, so that EXPECT_EQ on a whole AppSettings catches a change in any one of
// them; a field left out here would go unchecked. Being in namespace support lets gtest find it by
// argument-dependent lookup.
bool operator==(const AppSettings& a, const AppSettings& b) {
    return a.AutoRun == b.AutoRun && a.AutoUpdate == b.AutoUpdate &&
           a.DeleteOrigin == b.DeleteOrigin && a.ComSleepUnSleep == b.ComSleepUnSleep &&
           a.ConvertedNotify == b.ConvertedNotify && a.DefaultIP == b.DefaultIP &&
           a.ExitWndType == b.ExitWndType && a.VideoConvertRatio == b.VideoConvertRatio &&
           a.ConvertPath == b.ConvertPath;
}

// gtest prints failed values through this, again by argument-dependent lookup; the strings are
// quoted so an empty DefaultIP or ConvertPath still shows. Fields appear in the order the braced
// AppSettings values below use, e.g. {1, 1, 0, ...} is AutoRun 1, AutoUpdate 1, DeleteOrigin 0.
void PrintTo(const AppSettings& s, std::ostream* os) {
    *os << "{AutoRun " << s.AutoRun << ", AutoUpdate " << s.AutoUpdate << ", DeleteOrigin "
        << s.DeleteOrigin << ", ComSleepUnSleep " << s.ComSleepUnSleep << ", ConvertedNotify "
        << s.ConvertedNotify << ", DefaultIP \"" << s.DefaultIP << "\", ExitWndType "
        << s.ExitWndType << ", VideoConvertRatio " << s.VideoConvertRatio << ", ConvertPath \""
        << s.ConvertPath << "\"}";
}

namespace {

namespace fs = std::filesystem;
using settingstest::SettingsFixture;

// Adds a reset between table rows and a way to run code where the program folder is read-only.
class AppSettingsTest : public SettingsFixture {
protected:
    // Back to an empty program folder and no autostart entry.
    void Reset() {
        // Removing then creating leaves the folder existing but empty, so the next load is a first
        // run unless a row writes a file.
        fs::remove_all(home());
        fs::create_directories(home());
        fs::remove_all(xdg() + "/autostart");
    }

    // The exact bytes a first run writes: CR LF line ends, keys in this order, and ConvertPath
    // naming the default converted folder under home().
    std::string FirstRunFile() const {
        return "[NormalSetting]\r\n"
               "Base-AutoRun=0\r\n"
               "Base-AutoUpdate=1\r\n"
               "ExitWndType=1\r\n"
               "ComSleep-UnSleep=1\r\n"
               "DefaultIP=127.0.0.1\r\n"
               "DeleteOrigin=0\r\n"
               "[VideoSetting]\r\n"
               "VideoConvert-Ratio=1\r\n"
               "ConvertPath=" +
               home() +
               "/appData/converted/\r\n"
               "ConvertedNotify=1\r\n";
    }

    // Runs `body` where the program folder cannot be written to: as the
    // "nobody" user in a child process when the tests run as root (root
    // writes through folder permissions), else in place with the folder made
    // read-only. `body` returns "" or what went wrong.
    std::string WithReadOnlyHome(const std::function<std::string()>& body) {
        // Non-root: drop the write bits for the body, then restore them so the fixture can still
        // clean the folder.
        if (::geteuid() != 0) {
            ::chmod(home().c_str(), 0555);
            std::string result = body();
            ::chmod(home().c_str(), 0755);
            return result;
        }
        ::chmod(dir_.path().c_str(), 0755);  // let the other user reach the folder
        // The body runs in a forked child when root, so its result string comes back through this
        // pipe.
        int fds[2];
        if (::pipe(fds) != 0) return "pipe failed";
        const pid_t pid = ::fork();
        // setgid goes first because once setuid has dropped root, the group can no longer be
        // changed. _exit skips the destructors and gtest state copied into the child.
        if (pid == 0) {
            ::close(fds[0]);
            std::string result = "cannot become nobody";
            if (::setgid(65534) == 0 && ::setuid(65534) == 0) result = body();
            if (::write(fds[1], result.data(), result.size()) < 0) _exit(2);
            _exit(0);
        }
        ::close(fds[1]);
        std::string result;
        char buf[512];
        ssize_t n;
        // Reads until EOF, which comes only because the parent has closed its own write end and
        // the child's end closes when it exits.
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            result.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A crash, a failed write or a non-zero exit marks the result, so the test's comparison
        // with "" fails.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result += " (child failed)";
        return result;
    }
};

TEST_F(AppSettingsTest, FirstRunWritesTheFirstRunFile) {
    // No file: the load reports nothing and writes the first-run file.
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(testutil::ReadFile(configIni()), FirstRunFile());
    const std::string converted = home() + "/appData/converted/";
    EXPECT_EQ(Settings(), (AppSettings{0, 1, 0, 1, 1, "127.0.0.1", 1, 1, converted}));
    EXPECT_FALSE(fs::exists(autostartEntry()));

    // The default folder is in ConvertPath, so start-up creates nothing.
    EXPECT_TRUE(ResolveOutputFolders());
    EXPECT_EQ(GetConvertedDir(), converted);
    EXPECT_EQ(GetDownloadDir(), home() + "/appData/download/");
    // ConvertPath is non-empty, so it is used as it stands and nothing is created under appData.
    EXPECT_FALSE(fs::exists(home() + "/appData"));

    // The next start reads the same values from the file it wrote.
    Settings() = AppSettings{};
    // Clearing the record first proves the values come from the file and are not left over.
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(Settings(), (AppSettings{0, 1, 0, 1, 1, "127.0.0.1", 1, 1, converted}));
    EXPECT_EQ(testutil::ReadFile(configIni()), FirstRunFile());
    EXPECT_FALSE(fs::exists(autostartEntry()));
}

TEST_F(AppSettingsTest, ExistingFilesAreReadWithTheirDefaults) {
    const std::string complete =
        "[NormalSetting]\r\n"
        "Base-AutoRun=0\r\n"
        "Base-AutoUpdate=0\r\n"
        "ExitWndType=3\r\n"
        "ComSleep-UnSleep=0\r\n"
        "DefaultIP=10.1.2.3\r\n"
        "DeleteOrigin=1\r\n"
        "[VideoSetting]\r\n"
        "VideoConvert-Ratio=2\r\n"
        "ConvertPath=/nonexistent-zorvik/out/\r\n"
        "ConvertedNotify=0\r\n";
    // Drops the line together with its CR LF; the line must be in `complete`.
    auto without = [&](const std::string& line) {
        std::string text = complete;
        text.erase(text.find(line), line.size() + 2);
        return text;
    };
    auto withLf = [](std::string text) {
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
        return text;
    };
    auto replaced = [&](const std::string& line, const std::string& by) {
        std::string text = complete;
        return text.replace(text.find(line), line.size(), by);
    };
    // The GBK pair CA D3 is the character 视. A 250-character path reads back as 199 characters, as
    // the expected path, "/" plus 198 of 视, shows.
    std::string longGbkPath = "/";  // 1 + 249 characters, two bytes each in GBK
    std::string longUtf8Path = "/";
    for (int i = 0; i < 249; ++i) {
        longGbkPath += "\xCA\xD3";
        if (i < 198) longUtf8Path += "视";
    }

    const std::string defaultDir = home() + "/appData/converted/";
    const std::string out = "/nonexistent-zorvik/out/";
    const struct {
        const char* name;
        std::string file;
        AppSettings expected;
        bool autostart;        // the entry is written at start-up
        std::size_t problems;  // texts returned for the log
    } cases[] = {
        {"complete", complete, {0, 0, 1, 0, 0, "10.1.2.3", 3, 2, out}, false, 0},
        {"LF line ends", withLf(complete), {0, 0, 1, 0, 0, "10.1.2.3", 3, 2, out}, false, 0},
        {"without Base-AutoRun",
         without("Base-AutoRun=0"),
         {1, 0, 1, 0, 0, "10.1.2.3", 3, 2, out},
         true,
         0},
        {"without VideoConvert-Ratio",
         without("VideoConvert-Ratio=2"),
         {0, 0, 1, 0, 0, "10.1.2.3", 3, 0, out},
         false,
         0},
        {"empty ConvertPath",
         replaced("ConvertPath=" + out, "ConvertPath="),
         {0, 0, 1, 0, 0, "10.1.2.3", 3, 2, ""},
         false,
         0},
        {"without ConvertPath",
         without("ConvertPath=" + out),
         {0, 0, 1, 0, 0, "10.1.2.3", 3, 2, ""},
         false,
         0},
        {"long texts are cut",
         replaced("DefaultIP=10.1.2.3", "DefaultIP=255.255.255.255-and-more"),
         {0, 0, 1, 0, 0, "255.255.255.255-and", 3, 2, out},
         false,
         0},
        {"250-character ConvertPath",
         replaced(out, longGbkPath),
         {0, 0, 1, 0, 0, "10.1.2.3", 3, 2, longUtf8Path},
         false,
         0},
        {"non-numeric integers",
         "[NormalSetting]\r\nBase-AutoRun=yes\r\nBase-AutoUpdate=\r\nExitWndType=2nd\r\n"
         "ComSleep-UnSleep=on\r\nDeleteOrigin=-1\r\n[VideoSetting]\r\n"
         "VideoConvert-Ratio=1080P\r\nConvertedNotify=0x1\r\n",
         {0, 0, -1, 0, 0, "", 2, 1080, ""},
         false,
         0},
        {"hand-written",
         "\xEF\xBB\xBF; ZorvikVRClient\n\n[normalsetting]\n  base-autorun = 0\n"
         " ExitWndType\t=\t2 \n; ComSleep-UnSleep=0\nDefaultIP = 192.168.0.9 \n\n"
         "[ VideoSetting ]\nConvertPath = \"/home/me/My Videos/\"\nvideoconvert-ratio=1\n",
         {0, 1, 0, 1, 1, "192.168.0.9", 2, 1, "/home/me/My Videos/"},
         false,
         0},
        {"empty file", "", {1, 1, 0, 1, 1, "", 1, 0, ""}, true, 1},
    };
    // Each row checks the values read, the problem count, the autostart entry, the folders and the
    // file left unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because an earlier row may have left the default folder or an autostart entry
        // behind.
        Reset();
        testutil::WriteFile(configIni(), c.file);
        EXPECT_EQ(LoadSettings().size(), c.problems);
        EXPECT_EQ(Settings(), c.expected);
        EXPECT_EQ(fs::exists(autostartEntry()), c.autostart);

        // An empty ConvertPath sends conversions to the default folder, which
        // start-up creates; any other value is used as it is.
        EXPECT_TRUE(ResolveOutputFolders());
        const bool useDefault = c.expected.ConvertPath.empty();
        EXPECT_EQ(GetConvertedDir(), useDefault ? defaultDir : c.expected.ConvertPath);
        EXPECT_EQ(fs::is_directory(defaultDir), useDefault);
        // A named path that does not exist is still not created.
        EXPECT_FALSE(fs::exists(out));

        // Loading never rewrites the file.
        EXPECT_EQ(testutil::ReadFile(configIni()), c.file);
    }
}

TEST_F(AppSettingsTest, SaveWritesEverySettingAndKeepsTheRest) {
    testutil::WriteFile(configIni(),
                        "; keep me\r\n"
                        "[NormalSetting]\r\n"
                        "Base-AutoRun=0\r\n"
                        "UnknownKey=stays\r\n"
                        "DefaultIP=10.0.0.1\r\n"
                        "\r\n"
                        "[Unknown]\r\n"
                        "A=1\r\n"
                        "[VideoSetting]\r\n"
                        "ConvertPath=/old/\r\n");
    // The file lacks most keys; those take defaults and raise no problem.
    ASSERT_EQ(LoadSettings(), std::vector<std::string>{});
    ASSERT_TRUE(ResolveOutputFolders());

    // What the settings panel, the folder button and the address picker do.
    Settings().ComSleepUnSleep = 0;
    SetConvertPath("/new/");
    SetCurrentIP("192.168.1.20");
    // Saving takes the address from SetCurrentIP, so this value must not reach the file.
    Settings().DefaultIP = "not what is saved";
    std::string error;
    ASSERT_TRUE(SaveSettings(&error)) << error;

    // Missing keys are added after the last key of their own section, before the blank line. The
    // comment, UnknownKey and [Unknown] stay where they were. VideoConvert-Ratio is 0, its default
    // when absent.
    EXPECT_EQ(testutil::ReadFile(configIni()),
              "; keep me\r\n"
              "[NormalSetting]\r\n"
              "Base-AutoRun=0\r\n"
              "UnknownKey=stays\r\n"
              "DefaultIP=192.168.1.20\r\n"
              "Base-AutoUpdate=1\r\n"
              "ExitWndType=1\r\n"
              "ComSleep-UnSleep=0\r\n"
              "DeleteOrigin=0\r\n"
              "\r\n"
              "[Unknown]\r\n"
              "A=1\r\n"
              "[VideoSetting]\r\n"
              "ConvertPath=/new/\r\n"
              "VideoConvert-Ratio=0\r\n"
              "ConvertedNotify=1\r\n");
    // The new path only takes effect at the next start.
    EXPECT_EQ(GetConvertedDir(), "/old/");  // fixed at start-up

    // A file that has gone away is written again in the first-run order.
    fs::remove(configIni());
    SetConvertPath(home() + "/appData/converted/");
    Settings() = AppSettings{0, 1, 0, 1, 1, "", 1, 1, GetConvertPath()};
    SetCurrentIP("127.0.0.1");
    ASSERT_TRUE(SaveSettings(&error)) << error;
    EXPECT_EQ(testutil::ReadFile(configIni()), FirstRunFile());
}

TEST_F(AppSettingsTest, TextsFollowTheFilesCodePage) {
    const std::string header = "[NormalSetting]\r\nBase-AutoRun=0\r\n[VideoSetting]\r\n";
    // \xCA\xD3\xC6\xB5 is 视频 in GBK; no byte-order mark, so the file is read as GBK.
    testutil::WriteFile(configIni(), header + "ConvertPath=/home/u/\xCA\xD3\xC6\xB5/\r\n");
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(GetConvertPath(), "/home/u/视频/");

    std::string error;
    SetConvertPath("/home/u/视频2/");
    ASSERT_TRUE(SaveSettings(&error)) << error;
    const std::string gbkLine =
        "ConvertPath=/home/u/\xCA\xD3\xC6\xB5"
        "2/\r\n";
    // The new path is written back in GBK, not UTF-8.
    EXPECT_NE(testutil::ReadFile(configIni()).find(gbkLine), std::string::npos);

    // GBK has no clapper board: the change is refused, the rest is saved.
    SetConvertPath("/home/u/🎬/");
    // A second change is made alongside the one that cannot be encoded, to show that it is still
    // saved.
    Settings().ComSleepUnSleep = 0;
    EXPECT_FALSE(SaveSettings(&error));
    EXPECT_NE(error.find("ConvertPath"), std::string::npos) << error;
    EXPECT_NE(error.find("GBK"), std::string::npos) << error;
    const std::string saved = testutil::ReadFile(configIni());
    EXPECT_NE(saved.find(gbkLine), std::string::npos) << saved;
    EXPECT_NE(saved.find("ComSleep-UnSleep=0\r\n"), std::string::npos) << saved;

    // A file with a UTF-8 byte-order mark holds UTF-8, and any path fits.
    testutil::WriteFile(configIni(), "\xEF\xBB\xBF" + header + "ConvertPath=/home/u/视频/\r\n");
    // With the mark, the same path is read as UTF-8.
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(GetConvertPath(), "/home/u/视频/");
    SetConvertPath("/home/u/🎬/");
    ASSERT_TRUE(SaveSettings(&error)) << error;
    const std::string utf8 = testutil::ReadFile(configIni());
    // The mark is kept at the very start of the rewritten file.
    EXPECT_EQ(utf8.rfind("\xEF\xBB\xBF[NormalSetting]\r\n", 0), 0u) << utf8;
    EXPECT_NE(utf8.find("ConvertPath=/home/u/🎬/\r\n"), std::string::npos) << utf8;
}

// The folder the user picks is kept only if the next start reads it back
// whole: not cut to 199 characters, not lost to the code page.
TEST_F(AppSettingsTest, ChosenOutputFolderIsRefusedWhenTheFileCannotKeepIt) {
    testutil::WriteFile(configIni(), "[VideoSetting]\r\nConvertPath=/home/u/old/\r\n");
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    std::string error;
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {"/home/u/视频/", true},
        {"/" + std::string(198, 'a'), true},         // 199 characters
        {"/" + std::string(199, 'a'), false},        // 200
        {"/" + std::string(66, 'a') + "🎬/", false},  // not in GBK
    };
    for (const auto& row : cases) {
        const std::string before = GetConvertPath();
        // Each row changes the path and reloads at once, so the check sees what the file really
        // kept. The emoji row is only 69 characters, so it is refused for its encoding alone.
        EXPECT_EQ(ChangeConvertPath(row.path, &error), row.accepted) << row.path;
        EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
        EXPECT_EQ(GetConvertPath(), row.accepted ? row.path : before) << row.path;
        if (!row.accepted) {
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(AppSettingsTest, UndecodablePathIsReportedAndKept) {
    // The undecodable value is reported, read as empty and left as raw bytes.
    const std::string raw = "ConvertPath=/x/\x81\x20/\r\n";  // 0x81 0x20 is no GBK character
    testutil::WriteFile(configIni(),
                        "[NormalSetting]\r\nBase-AutoRun=0\r\n[VideoSetting]\r\n" + raw);
    const std::vector<std::string> problems = LoadSettings();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("ConvertPath"), std::string::npos) << problems[0];
    // Empty, so ResolveOutputFolders falls back to the default folder below.
    EXPECT_EQ(GetConvertPath(), "");
    EXPECT_TRUE(ResolveOutputFolders());
    EXPECT_EQ(GetConvertedDir(), home() + "/appData/converted/");

    Settings().ExitWndType = 2;
    std::string error;
    ASSERT_TRUE(SaveSettings(&error)) << error;
    const std::string saved = testutil::ReadFile(configIni());
    // ConvertPath was not changed, so its original bytes are written back untouched.
    EXPECT_NE(saved.find(raw), std::string::npos) << testutil::Hex(saved);
    EXPECT_NE(saved.find("ExitWndType=2\r\n"), std::string::npos) << saved;
}

TEST_F(AppSettingsTest, BinaryGarbageGivesDefaultsAndStaysInTheFile) {
    std::string garbage;
    // Four passes over every byte except CR: the LFs among them split the data into lines of
    // garbage.
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b) {
            if (b != '\r') garbage += static_cast<char>(b);
        }
    }
    testutil::WriteFile(configIni(), garbage);

    const std::vector<std::string> problems = LoadSettings();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("config.ini"), std::string::npos) << problems[0];
    // The same defaults as an empty file; AutoRun 1 is why the autostart entry is written.
    EXPECT_EQ(Settings(), (AppSettings{1, 1, 0, 1, 1, "", 1, 0, ""}));
    EXPECT_TRUE(fs::exists(autostartEntry()));  // the file does not say otherwise

    std::string error;
    ASSERT_TRUE(SaveSettings(&error)) << error;
    std::string kept = garbage;  // every byte stays; only line ends become CR LF
    // Puts a CR before each LF; stepping by 2 moves past the CR just inserted and its LF, so no LF
    // is matched twice.
    for (std::size_t at = 0; (at = kept.find('\n', at)) != std::string::npos; at += 2) {
        kept.insert(at, "\r");
    }
    const std::string saved = testutil::ReadFile(configIni());
    // Only the prefix is compared, since the save may add the missing keys after the kept bytes.
    EXPECT_EQ(saved.substr(0, kept.size()), kept);
    Settings() = AppSettings{};
    // The rewritten file now loads without problems, to the same defaults.
    EXPECT_EQ(LoadSettings(), std::vector<std::string>{});
    EXPECT_EQ(Settings(), (AppSettings{1, 1, 0, 1, 1, "", 1, 0, ""}));
}

TEST_F(AppSettingsTest, FolderNamedConfigIniIsLeftAlone) {
    fs::create_directories(configIni() + "/inside");
    const std::vector<std::string> problems = LoadSettings();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("config.ini is a folder"), std::string::npos) << problems[0];
    // The first-run values are used in memory though nothing was written; AutoRun 0 leaves no
    // autostart entry.
    EXPECT_EQ(Settings(),
              (AppSettings{0, 1, 0, 1, 1, "127.0.0.1", 1, 1, home() + "/appData/converted/"}));
    EXPECT_FALSE(fs::exists(autostartEntry()));

    std::string error;
    EXPECT_FALSE(SaveSettings(&error));
    EXPECT_NE(error.find("not saved"), std::string::npos) << error;
    // The failed save leaves the folder and its contents in place.
    EXPECT_TRUE(fs::is_directory(configIni() + "/inside"));
}

TEST_F(AppSettingsTest, ReadOnlyHomeRunsOnWhatItCanRead) {
    // No file and none can be made: the first-run values, and a text saying so.
    EXPECT_EQ(WithReadOnlyHome([&]() -> std::string {
                  const std::vector<std::string> problems = LoadSettings();
                  if (problems.size() != 1 || problems[0].find("config.ini") == std::string::npos)
                      return "load problems: " + ::testing::PrintToString(problems);
                  const AppSettings firstRun{
                      0, 1, 0, 1, 1, "127.0.0.1", 1, 1, home() + "/appData/converted/"};
                  if (!(Settings() == firstRun)) return ::testing::PrintToString(Settings());
                  if (!ResolveOutputFolders()) return "output folders failed";
                  // With the folder unwritable, the first-run file must not appear.
                  if (fs::exists(configIni())) return "config.ini was created";
                  return "";
              }),
              "");

    // A file it can read but not replace: the values are used, a save fails
    // with a reason and the file stays as it was.
    const std::string file = "[NormalSetting]\r\nBase-AutoRun=0\r\nExitWndType=3\r\n";
    testutil::WriteFile(configIni(), file);
    EXPECT_EQ(WithReadOnlyHome([&]() -> std::string {
                  if (!LoadSettings().empty()) return "load reported problems";
                  if (Settings().ExitWndType != 3) return "ExitWndType not read";
                  Settings().ExitWndType = 2;
                  std::string error;
                  if (SaveSettings(&error)) return "save succeeded";
                  if (error.find("config.ini") == std::string::npos) return "error: " + error;
                  return "";
              }),
              "");
    // The failed save left the file byte for byte as it was.
    EXPECT_EQ(testutil::ReadFile(configIni()), file);
}

}  // namespace
}  // namespace support
