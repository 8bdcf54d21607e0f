/*
 * Checks the INI reader and writer and the file helpers beneath them. Parse accepts hand-written
 * files: a byte order mark, comments, stray lines, padding, quotes, mixed line ends and names in
 * any letter case. GetString and GetInt read values, SetString and SetInt change them in place,
 * and Serialize writes the text back with untouched lines kept and CR LF ends. ReadSmallFile and
 * ReadIniFile sort a path into read, missing or unreadable. WriteFileAtomically replaces a file
 * whole while keeping its permissions and any link to it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "common/TestUtil.h"
#include "platform/FileSystem.h"
#include "support/IniFile.h"

namespace support {
namespace {

TEST(IniFileTest, ReadsWhatPeopleWriteByHand) {
    // Lines before any section, lines starting with ';' and lines without '=' are skipped. Section
    // and key names are trimmed, even inside the brackets, and compared without regard to case.
    // Values are trimmed of spaces and tabs and lose one matching pair of surrounding quotes, so
    // quotes protect inner blanks. Only the first '=' splits a line, which is why Url keeps its
    // own '='.
    const IniFile ini = IniFile::Parse(
        "\xEF\xBB\xBF; written by hand\r\n"
        "Stray=before any section\r\n"
        "[ normalsetting ]\r\n"
        "  Base-AutoRun   =  1  \r\n"
        "\tExitWndType=\t3\r\n"
        "DefaultIP=10.0.0.1\n"
        "; DeleteOrigin=1\r\n"
        "DefaultIP=10.0.0.2\r\n"
        "a line without an equals sign\r\n"
        "Empty=\r\n"
        "Url=http://host/?a=b\r\n"
        "\r\n"
        "[VideoSetting]\r\n"
        "ConvertPath=\" /home/me/My Videos/ \"\r\n"
        "Single='x'\r\n"
        "Unmatched=\"x'\r\n"
        "[NormalSetting]\r\n"
        "Late=a second copy of a section is never looked at\r\n");

    EXPECT_TRUE(ini.HasByteOrderMark());
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"NormalSetting", "Base-AutoRun", "1"},
        {"NORMALSETTING", "exitwndtype", "3"},
        {"NormalSetting", "DefaultIP", "10.0.0.1"},  // the first of two wins
        {"NormalSetting", "DeleteOrigin", std::nullopt},
        {"NormalSetting", "a line without an equals sign", std::nullopt},
        {"NormalSetting", "Empty", ""},
        {"NormalSetting", "Url", "http://host/?a=b"},
        {"NormalSetting", "Stray", std::nullopt},
        {"NormalSetting", "Late", std::nullopt},
        {"VideoSetting", "ConvertPath", " /home/me/My Videos/ "},
        {"VideoSetting", "Single", "x"},
        {"VideoSetting", "Unmatched", "\"x'"},
        {"VideoSetting", "Base-AutoRun", std::nullopt},
        {"NoSuchSection", "Base-AutoRun", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.GetString(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
}

// After unquoting, an optional sign and then decimal digits are read up to the first other
// character. No digits give 0, and the fallback is used only for a missing key or section. 0x10
// stops at the x after reading 0, and values out of range are clamped to INT_MAX or INT_MIN.
TEST(IniFileTest, IntegersAreTheLeadingDigits) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {"+4", 4},
        {"2x", 2},
        {"1 2", 1},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"- 5", 0},
        {"\"7\"", 7},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::Parse(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.GetInt("S", "K", 42), c.expected) << "value \"" << c.value << "\"";
    }
    const IniFile ini = IniFile::Parse("[S]\nK=1\n");
    EXPECT_EQ(ini.GetInt("S", "Other", 42), 42);
    EXPECT_EQ(ini.GetInt("T", "K", -1), -1);
}

// A changed value is rewritten as Key=value without the original spacing, while an equal value
// leaves the hand-written line alone. A new key goes straight after the section's last key, ahead
// of the blank and comment lines. Serialize keeps the byte order mark, uses CR LF everywhere and
// ends the last line even though the input had no final line end.
TEST(IniFileTest, RewriteKeepsWhatItDoesNotChange) {
    IniFile ini = IniFile::Parse(
        "\xEF\xBB\xBF"
        "; my settings\n"
        "[NormalSetting]\n"
        "Base-AutoRun = 1\n"
        "ExitWndType = 2\n"
        "Custom=kept\n"
        "\n"
        "; the video part\n"
        "[Extra]\n"
        "Anything=at all\n"
        "[VideoSetting]\n"
        "ConvertPath=/v/");  // no line end at the end of the file

    ini.SetInt("normalsetting", "base-autorun", 0);  // changed: rewritten, file's spelling kept
    ini.SetInt("NormalSetting", "ExitWndType", 2);   // unchanged: the hand-written line stays
    ini.SetInt("NormalSetting", "DeleteOrigin", 0);  // new: after the section's last key
    ini.SetString("VideoSetting", "ConvertPath", "/w/");
    ini.SetInt("Added", "Key", -5);  // new section at the end

    EXPECT_EQ(ini.Serialize(),
              "\xEF\xBB\xBF"
              "; my settings\r\n"
              "[NormalSetting]\r\n"
              "Base-AutoRun=0\r\n"
              "ExitWndType = 2\r\n"
              "Custom=kept\r\n"
              "DeleteOrigin=0\r\n"
              "\r\n"
              "; the video part\r\n"
              "[Extra]\r\n"
              "Anything=at all\r\n"
              "[VideoSetting]\r\n"
              "ConvertPath=/w/\r\n"
              "[Added]\r\n"
              "Key=-5\r\n");
}

TEST(IniFileTest, ValuesReadBackExactlyAsWritten) {
    // Blanks at either end, surrounding quote characters, a lone '"', brackets, '=' and ';' must
    // all come back unchanged. So whatever SetString writes has to survive Parse's trimming,
    // unquoting and comment handling.
    for (const std::string value : {"plain", "", " lead", "trail ", "\tboth\t", "\"quoted\"",
                                    "'single'", "a=b;c", "\"", "[x]", "; not a comment"}) {
        IniFile ini;
        ASSERT_TRUE(ini.SetString("S", "K", value)) << value;
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).GetString("S", "K"), value) << value;
    }
}

// Refused, with false returned: values holding CR, LF or NUL; keys that are empty, contain '=' or
// start with a blank, ';' or '['; and sections that are empty or contain ']' or a line break. None
// of these could be parsed back to the same name and value.
TEST(IniFileTest, RefusesWhatWouldNotReadBack) {
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        {"S", "K", "two\nlines"}, {"S", "K", "cr\r"}, {"S", "K", std::string("nul\0", 4)},
        {"S", "", "v"},           {"S", "a=b", "v"},  {"S", " K", "v"},
        {"S", ";K", "v"},         {"S", "[K", "v"},   {"a]b", "K", "v"},
        {"", "K", "v"},           {"S\n", "K", "v"},
    };
    for (const auto& c : cases) {
        IniFile ini = IniFile::Parse("[S]\nK=old\n");
        EXPECT_FALSE(ini.SetString(c.section, c.key, c.value))
            << c.section << "/" << c.key << "=" << testutil::Hex(c.value);
        // Serialize still turns the parsed LF ends into CR LF, so that is the only difference
        // allowed.
        EXPECT_EQ(ini.Serialize(), "[S]\r\nK=old\r\n");
    }
}

// A dangling link counts as missing. A folder, a FIFO and a file one byte over kIniFileReadLimit
// count as unreadable, and for those the error must name the path.
TEST(IniFileTest, ReadSmallFileTellsMissingFromUnreadable) {
    testutil::TempDir dir;
    testutil::WriteFile(dir / "ok.ini", "[S]\nK=1\n");
    testutil::WriteFile(dir / "big.ini", std::string(kIniFileReadLimit + 1, 'x'));
    ASSERT_EQ(::mkdir((dir / "folder.ini").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0644), 0);  // must not block the read
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling.ini").c_str()), 0);

    const struct {
        const char* name;
        FileReadStatus expected;
    } cases[] = {
        {"ok.ini", FileReadStatus::kRead},          {"missing.ini", FileReadStatus::kMissing},
        {"dangling.ini", FileReadStatus::kMissing}, {"folder.ini", FileReadStatus::kUnreadable},
        {"fifo.ini", FileReadStatus::kUnreadable},  {"big.ini", FileReadStatus::kUnreadable},
    };
    for (const auto& c : cases) {
        // Filled in beforehand so the test can see that a failed read leaves the output string
        // alone.
        std::string bytes = "untouched";
        std::string error;
        EXPECT_EQ(ReadSmallFile(dir / c.name, &bytes, &error), c.expected) << c.name;
        if (c.expected == FileReadStatus::kUnreadable) {
            EXPECT_NE(error.find(dir / c.name), std::string::npos) << error;
            EXPECT_EQ(bytes, "untouched");
        }
    }
    IniFile ini;
    std::string error;
    ASSERT_EQ(ReadIniFile(dir / "ok.ini", &ini, &error), FileReadStatus::kRead);
    EXPECT_EQ(ini.GetInt("S", "K", 0), 1);
}

TEST(IniFileTest, WriteWholeFileReplacesAtOnce) {
    testutil::TempDir dir;
    std::string error;

    // New file, then a replacement that keeps the old file's permissions.
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "a.ini", "one", &error)) << error;
    ASSERT_EQ(::chmod((dir / "a.ini").c_str(), 0600), 0);
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "a.ini", "two", &error)) << error;
    EXPECT_EQ(testutil::ReadFile(dir / "a.ini"), "two");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a.ini").c_str(), &st), 0);
    // 07777 masks off the file-type bits, so only the permission, setuid, setgid and sticky bits
    // are compared.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // Through a link: the target changes, the link stays.
    ASSERT_EQ(::symlink("a.ini", (dir / "link.ini").c_str()), 0);
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "link.ini", "three", &error)) << error;
    EXPECT_EQ(testutil::ReadFile(dir / "a.ini"), "three");
    // lstat describes the link itself rather than the file it points to.
    ASSERT_EQ(::lstat((dir / "link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // Failures leave everything as it was and say where.
    ASSERT_EQ(::mkdir((dir / "folder.ini").c_str(), 0755), 0);
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "folder.ini", "x", &error));
    EXPECT_NE(error.find(dir / "folder.ini"), std::string::npos) << error;
    // A missing parent folder is not created; the write fails and the error names the requested
    // path.
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "no/such/folder/a.ini", "x", &error));
    EXPECT_NE(error.find("no/such/folder/a.ini"), std::string::npos) << error;
    // A link to a file that cannot be reached (an unmounted drive) stays a link.
    ASSERT_EQ(::symlink("/no/such/drive/a.ini", (dir / "dangling.ini").c_str()), 0);
    // The link's target folder cannot be written, so the write fails rather than putting a regular
    // file in place of the link.
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "dangling.ini", "x", &error));
    ASSERT_EQ(::lstat((dir / "dangling.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // No temporary file is left behind.
    std::vector<std::string> names;
    // Sorted before comparing because directory_iterator gives no particular order.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.ini", "dangling.ini", "folder.ini", "link.ini"}));
}

}  // namespace
}  // namespace support
