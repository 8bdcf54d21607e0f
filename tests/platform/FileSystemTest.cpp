// What a kill in the middle of an atomic write leaves, cleared at start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/FileSystem.h"

namespace {

TEST(FileSystemTest, StaleTemporariesOfAtomicWritesAreRemovedAndNothingElse) {
    testutil::TempDir dir;
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".config.ini.tmp123456789", true},
        {".0123456789abcdef0123456789abcdef.tmp7", true},
        {"config.ini", false},
        {"a.tmp12", false},    // not hidden: a user's file
        {".x.tmp12a", false},  // not only digits
        {".x.tmp", false},     // no number
        {".tmp5", false},      // no name
        {".config.ini.tmp1.bak", false},
    };
    for (const auto& file : files) testutil::WriteFile(dir / file.name, "x");
    ASSERT_EQ(::mkdir((dir / ".folder.tmp1").c_str(), 0755), 0);  // a folder stays

    EXPECT_EQ(platform::RemoveStaleTemporaries(dir.path()), 2);
    for (const auto& file : files)
        EXPECT_EQ(testutil::FileExists(dir / file.name), !file.removed) << file.name;
    struct stat st {};
    EXPECT_EQ(::stat((dir / ".folder.tmp1").c_str(), &st), 0);
    EXPECT_EQ(platform::RemoveStaleTemporaries(dir / "missing"), 0);

    // A real write leaves none behind.
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "config.ini", "y"));
    EXPECT_EQ(platform::RemoveStaleTemporaries(dir.path()), 0);
}

TEST(FileSystemTest, DamagedFilesAreSetAsideWithoutReplacingEarlierOnes) {
    testutil::TempDir dir;
    const std::string list = dir / "ConvertList.xml";
    testutil::WriteFile(list, "<Conv");
    const std::string first = platform::SetAsideDamaged(list);
    ASSERT_NE(first, "");
    EXPECT_EQ(first.rfind(list + ".damaged-", 0), 0u) << first;
    EXPECT_FALSE(testutil::FileExists(list));
    EXPECT_EQ(testutil::ReadFile(first), "<Conv");

    // Damaged again within the same second: both copies are kept.
    testutil::WriteFile(list, "second");
    const std::string second = platform::SetAsideDamaged(list);
    ASSERT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_EQ(testutil::ReadFile(first), "<Conv");
    EXPECT_EQ(testutil::ReadFile(second), "second");

    std::string error;
    EXPECT_EQ(platform::SetAsideDamaged(dir / "missing.xml", &error), "");
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
}

}  // namespace
