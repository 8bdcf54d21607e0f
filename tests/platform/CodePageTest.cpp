/*
 * Checks how the narrow code page is picked from the locale variables or an explicit override, and
 * that text converts both ways between native UTF-8 and that code page. A fixture saves LC_ALL,
 * LC_CTYPE and LANG before each test and restores them afterwards, clearing the override, so a
 * test that changes them leaves no trace. Conversions return an empty optional for text that
 * cannot be represented or is malformed. Pure ASCII passes through even when the code page is
 * unknown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"
#include "platform/CodePage.h"

namespace {

using platform::NarrowCodePage;
using platform::NarrowToNative;
using platform::NativeToNarrow;
using platform::SetNarrowCodePage;

// Only language and territory decide: the charset after the dot and any modifier after @ are
// ignored. Anything unrecognised, including empty, C and POSIX, falls back to CP1252.
TEST(AnsiCodePageForLocale, MapsLanguageAndTerritory) {
    const struct {
        const char* locale;
        const char* codePage;
    } cases[] = {
        {"zh_CN.UTF-8", "GBK"},    {"zh_SG", "GBK"},
        {"zh_TW.Big5", "CP950"},   {"zh_HK.UTF-8@stroke", "CP950"},
        {"ja_JP.UTF-8", "CP932"},  {"ko_KR.EUC-KR", "CP949"},
        {"ru_RU.UTF-8", "CP1251"}, {"ru", "CP1251"},
        {"en_US.UTF-8", "CP1252"}, {"de_DE@euro", "CP1252"},
        {"C", "CP1252"},           {"C.UTF-8", "CP1252"},
        {"POSIX", "CP1252"},       {"", "CP1252"},
        {"jam_JM", "CP1252"},  // a language code that merely starts with "ja"
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::AnsiCodePageForLocale(c.locale), c.codePage) << c.locale;
    }
}

// Restores the locale variables and the code page override after each test.
class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is stored as nullopt rather than as an empty string, so TearDown
            // can tell whether to unset it or to restore an empty value.
            saved_[Index(name)] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (const char* name : kVariables) {
            const auto& value = saved_[Index(name)];
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
        // An empty override hands code page selection back to the locale variables, as the end of
        // the next test shows.
        SetNarrowCodePage("");
    }

    static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

private:
    // Maps a variable name to its slot in saved_. Callers here pass only names from kVariables, so
    // the fallback 0 is not reached.
    static size_t Index(const char* name) {
        for (size_t i = 0; i < 3; ++i) {
            if (std::string(kVariables[i]) == name) return i;
        }
        return 0;
    }
    std::optional<std::string> saved_[3];
};

// Traced: LC_ALL set but empty counts as unset, so LC_CTYPE gives CP932. Without LC_CTYPE, LANG
// gives CP1251. A non-empty LC_ALL then beats both and gives CP950, and the override beats LC_ALL.
TEST_F(CodePageTest, FirstNonEmptyLocaleVariableWinsAndOverrideBeatsThemAll) {
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_CTYPE", "ja_JP.UTF-8", 1);
    ::setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(NarrowCodePage(), "CP932");

    ::unsetenv("LC_CTYPE");
    EXPECT_EQ(NarrowCodePage(), "CP1251");

    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(NarrowCodePage(), "CP950");

    SetNarrowCodePage("GBK");
    EXPECT_EQ(NarrowCodePage(), "GBK");

    ::unsetenv("LC_ALL");
    ::unsetenv("LANG");
    // With every variable unset and the override cleared, selection falls back to CP1252.
    SetNarrowCodePage("");
    EXPECT_EQ(NarrowCodePage(), "CP1252");
}

TEST_F(CodePageTest, RoundTripsTextOfEachCodePage) {
    const struct {
        const char* codePage;
        std::string native;
        std::string narrow;
    } cases[] = {
        {"GBK", "中文/a.mp4", "\xD6\xD0\xCE\xC4/a.mp4"},
        {"CP950", "中文", "\xA4\xA4\xA4\xE5"},
        {"CP932", "ア", "\x83\x41"},
        {"CP949", "한", "\xC7\xD1"},
        {"CP1251", "Привет", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"CP1252", "café", "caf\xE9"},
    };
    for (const auto& c : cases) {
        SetNarrowCodePage(c.codePage);
        // The result is an optional, so it is checked before being dereferenced, and the hex dump
        // shows the bytes actually produced when they differ.
        const auto narrow = NativeToNarrow(c.native);
        ASSERT_TRUE(narrow) << c.codePage;
        EXPECT_EQ(*narrow, c.narrow) << c.codePage << ": " << testutil::Hex(*narrow);
        EXPECT_EQ(NarrowToNative(c.narrow), c.native) << c.codePage;
    }
}

// Both directions must refuse bad input. Going out, that means characters outside the code page,
// UTF-8 cut mid-character, or an invalid byte. Coming in, it means a truncated double-byte
// sequence or an unassigned byte.
TEST_F(CodePageTest, RefusesUnrepresentableOrInvalidText) {
    const struct {
        const char* codePage;
        std::string native;  // not representable in the code page, or not UTF-8
    } toNarrow[] = {
        {"CP1252", "中"}, {"GBK", "한"},
        {"CP950", "é"},   {"CP1252", "ab\xC3"},  // cut in the middle of a character
        {"GBK", "\xFF"},
    };
    for (const auto& c : toNarrow) {
        SetNarrowCodePage(c.codePage);
        EXPECT_EQ(NativeToNarrow(c.native), std::nullopt) << c.codePage << " " << c.native;
    }

    const struct {
        const char* codePage;
        std::string narrow;
    } toNative[] = {
        {"GBK", "a\xD6"},    // lead byte without its trail byte
        {"CP1252", "\x81"},  // unassigned
    };
    for (const auto& c : toNative) {
        SetNarrowCodePage(c.codePage);
        EXPECT_EQ(NarrowToNative(c.narrow), std::nullopt) << c.codePage;
    }
}

// Four threads each convert 200 times in both directions under one code page; any mismatch is
// counted, so concurrent use must give the same results as single use.
TEST_F(CodePageTest, ConvertsOnManyThreadsAtOnce) {
    SetNarrowCodePage("GBK");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (NativeToNarrow("中文") != "\xD6\xD0\xCE\xC4" ||
                    NarrowToNative("\xD6\xD0\xCE\xC4") != "中文") {
                    ++wrong;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(CodePageTest, PureAsciiNeedsNoConverter) {
    // A code page iconv does not know fails every real conversion, so only
    // the ASCII shortcut can answer here.
    SetNarrowCodePage("NO-SUCH-CODEPAGE");
    // The length 29 is the 28 visible characters plus the literal's terminating NUL, so the string
    // also carries a zero byte. Every byte is below 0x80, so only the ASCII path is used.
    const std::string ascii = std::string("dir\\name with spaces/~x.mp4\x01", 29);
    EXPECT_EQ(NativeToNarrow(ascii), ascii);
    EXPECT_EQ(NarrowToNative(ascii), ascii);
    // An empty string counts as pure ASCII too and converts to empty instead of failing.
    EXPECT_EQ(NativeToNarrow(""), "");
    // One non-ASCII character forces a real conversion, which fails for this unknown code page and
    // yields nullopt.
    EXPECT_EQ(NativeToNarrow("é"), std::nullopt);
}

}  // namespace
