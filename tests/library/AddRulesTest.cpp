// The rules for adding files: extensions, name length, duplicates, the
// 70-entry limit, and files that are gone by the time they load.
#include "LibraryFixture.h"
#include "library/LibraryToasts.h"
#include "messages/Messages.h"

using library::VideoLibrary;

namespace {

using AddRulesTest = LibraryFixture;

QStringList Missing(int n, const std::string& prefix = "m") {
    QStringList paths;
    for (int i = 0; i < n; ++i) paths << Q("/nowhere/" + prefix + std::to_string(i) + ".mp4");
    return paths;
}

TEST_F(AddRulesTest, DropChecksExtensionNameLengthAndDuplicates) {
    const std::string name60 = std::string(56, 'n') + ".mp4";
    struct Case {
        std::string path;
        int toast;  // 0: accepted
    } cases[] = {
        {"/v/a.mp4", 0},
        {"/v/b.MP4", 0},
        {"/v/c.Mp4", library::kToastNotVideo},  // only all-lower or all-capital forms
        {"/v/d.mP4", library::kToastNotVideo},
        {"/v/e.rmvb", 0},
        {"/v/f.3GP", 0},
        {"/v/g.txt", library::kToastNotVideo},
        {"/v/noextension", library::kToastNotVideo},
        {"/v.dir/mp4", library::kToastNotVideo},  // the text after the last dot is "dir/mp4"
        {"/v/" + name60, 0},
        {"/v/x" + name60, library::kToastNameTooLong},  // 61 code units
        {"/v/" + std::string(28, 'z') + "\u4e2d" + std::string(27, 'z') + ".mp4", 0},  // 60 units
        {"/v/a.mp4", library::kToastFileExists},
    };
    for (const Case& c : cases) {
        panel.messages.clear();
        const int before = lib->count();
        lib->OnDropFiles({Q(c.path)});
        QCoreApplication::processEvents();
        if (c.toast == 0) {
            EXPECT_EQ(lib->count(), before + 1) << c.path;
            EXPECT_TRUE(panel.Toasts().empty()) << c.path;
        } else {
            EXPECT_EQ(lib->count(), before) << c.path;
            EXPECT_EQ(panel.Toasts(), std::vector<int>{c.toast}) << c.path;
            EXPECT_EQ(S(panel.Of(messages::WM_SHOW_TOAST).at(0).lText), c.path);
        }
    }
    ASSERT_TRUE(WaitIdle());
}

TEST_F(AddRulesTest, LimitIsTestedWhenAnAddStarts) {
    ASSERT_TRUE(lib->AddFromDialog(Missing(69)));
    ASSERT_EQ(lib->count(), 69);
    // A drop onto 69 entries is taken whole, past the limit.
    lib->OnDropFiles(Missing(3, "drop"));
    EXPECT_EQ(lib->count(), 72);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.Toasts().empty());

    // Full: the dialog add shows toast 6, a drop is ignored silently.
    EXPECT_FALSE(lib->AddFromDialog(Missing(1, "late")));
    lib->OnDropFiles(Missing(1, "late"));
    QCoreApplication::processEvents();
    EXPECT_EQ(lib->count(), 72);
    EXPECT_EQ(panel.Toasts(), std::vector<int>{library::kToastLibraryFull});
    ASSERT_TRUE(WaitIdle());
}

TEST_F(AddRulesTest, DialogAddsInOrderAndStopsAtSeventy) {
    ASSERT_TRUE(lib->AddFromDialog(Missing(70)));
    EXPECT_EQ(lib->count(), 70);
    EXPECT_EQ(S(lib->at(0).path), "/nowhere/m0.mp4");
    EXPECT_EQ(S(lib->at(69).path), "/nowhere/m69.mp4");
    EXPECT_FALSE(lib->AddFromDialog({}));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.Toasts(), std::vector<int>{library::kToastLibraryFull});
    ASSERT_TRUE(WaitIdle());
}

TEST_F(AddRulesTest, FileGoneBeforeLoadingIsMissingAndUnpublished) {
    const std::string clip = Clip("gone.mp4");
    std::remove(clip.c_str());  // gone before its load looks for it
    lib->AddFromDialog({Q(clip), Q("/nowhere/never.mkv")});
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(lib->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& e = lib->at(i);
        EXPECT_EQ(e.state, library::VS_MISSING);
        EXPECT_EQ(e.savedState, library::VS_IDLE);
        EXPECT_EQ(e.ready, 1);
        EXPECT_TRUE(e.digest.isEmpty());
    }
    EXPECT_EQ(service->FileCount(1), 0);
}

TEST_F(AddRulesTest, SelectionWaitsUntilTheEntryIsReady) {
    lib->AddFromDialog({Q("/nowhere/a.mp4")});
    const auto id = lib->at(0).id;
    EXPECT_FALSE(lib->ToggleSelected(id));  // still loading: the tile ignores the mouse
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(lib->ToggleSelected(id));
    EXPECT_EQ(lib->at(0).selected, 1);
}

}  // namespace
