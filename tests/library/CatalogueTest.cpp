// Publishing, unpublishing and rebuilding: what reaches the catalogue.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "LibraryFixture.h"
#include "library/LibraryToasts.h"
#include "library/VideoRelations.h"
#include "messages/Messages.h"
#include "platform/CodePage.h"
#include "support/Digest.h"

using library::VideoEntry;

namespace {

using LibraryCatalogueTest = LibraryFixture;

std::vector<std::string> Walk(conservice::Service& service, int list) {
    std::vector<std::string> paths;
    conservice::Service::FileInfo info;
    while (service.NextFile(list, &info)) paths.push_back(info.path);
    return paths;
}

TEST_F(LibraryCatalogueTest, LoadedEntryIsPublishedUnderItsDigest) {
    const std::string clip = Clip("a.mp4");
    lib->OnDropFiles({Q(clip)});
    ASSERT_TRUE(WaitIdle());
    const VideoEntry& e = EntryAt(clip);
    EXPECT_EQ(S(e.digest), support::Md5Hex(clip));
    EXPECT_EQ(S(e.name), "a.mp4");
    EXPECT_EQ(e.ready, 1);
    EXPECT_EQ(S(e.width), "64");
    EXPECT_EQ(S(e.height), "48");
    EXPECT_EQ(Walk(*service, 1), std::vector<std::string>{clip});
    EXPECT_TRUE(testutil::FileExists(home / ("file_root/" + S(e.digest))));
}

TEST_F(LibraryCatalogueTest, RefusedFilesAreReportedAndLeaveNoEntry) {
    // List 1 is full with 35 records.
    for (int i = 0; i < 35; ++i)
        ASSERT_EQ(service->AddFile("/elsewhere/f" + std::to_string(i) + ".mp4", 1, nullptr), 0);
    const std::string full = Clip("full.mp4");
    platform::SetNarrowCodePage("GBK");
    // 31 CJK characters and ".mp4": 35 code units, 66 bytes in GBK.
    std::string wide;
    for (int i = 0; i < 31; ++i) wide += "\u89c6";
    const std::string longNarrow = Clip(wide + ".mp4");
    const std::string unsharable = Clip("smile\U0001F600.mp4");  // not in GBK
    // A relative path has no folder the catalogue could key it by.
    Clip("rel.mp4");
    ASSERT_EQ(::chdir(Videos().c_str()), 0);
    lib->OnDropFiles({Q(full), Q(longNarrow), Q(unsharable), Q("rel.mp4")});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(lib->count(), 0);
    EXPECT_EQ(service->FileCount(1), 35);
    const auto toasts = panel.Of(messages::WM_SHOW_TOAST);
    ASSERT_EQ(::chdir("/"), 0);
    ASSERT_EQ(toasts.size(), 4u);
    std::map<std::string, int> byPath;
    for (const auto& t : toasts) {
        byPath[S(t.lText)] = static_cast<int>(t.wParam);
        EXPECT_FALSE(t.wText.isEmpty());  // the reason, for the log or the console
    }
    EXPECT_EQ(byPath[full], library::kToastCatalogueFull);
    EXPECT_EQ(byPath[longNarrow], library::kToastNameTooLong);
    EXPECT_EQ(byPath[unsharable], library::kToastPathNotSharable);
    EXPECT_EQ(byPath["rel.mp4"], library::kToastPathNotSharable);
}

TEST_F(LibraryCatalogueTest, ADescriptorThatCannotBeWrittenIsReportedAndNotPublished) {
    const std::string clip = Clip("blocked.mp4");
    // A folder where the descriptor file has to go: the write fails, even
    // for root.
    ASSERT_EQ(::mkdir((home / ("file_root/" + support::Md5Hex(clip))).c_str(), 0755), 0);
    lib->OnDropFiles({Q(clip)});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(lib->count(), 0);
    EXPECT_EQ(service->FileCount(1), 0);
    const auto toasts = panel.Of(messages::WM_SHOW_TOAST);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].wParam, library::kToastNotSaved);
    EXPECT_EQ(S(toasts[0].lText), clip);
    EXPECT_NE(S(toasts[0].wText).find("descriptor"), std::string::npos) << S(toasts[0].wText);
}

TEST_F(LibraryCatalogueTest, EntryRemovedWhileLoadingLeavesNoRecord) {
    const std::string clip = Clip("quick.mp4");
    lib->OnDropFiles({Q(clip)});
    lib->SetSelected(lib->at(0).id, true);
    lib->DeleteSelected();  // before its load reports back
    EXPECT_EQ(lib->count(), 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(service->FileCount(1), 0);
    EXPECT_EQ(lib->count(), 0);
    EXPECT_TRUE(testutil::FileExists(clip));  // never deleted from disk
}

TEST_F(LibraryCatalogueTest, RebuildGroupsConvertedFilesBehindSourcesOfTheSameName) {
    for (const char* p : {"/v1/a.mp4", "/v2/a.mp4", "/v1/b.mp4"})
        ASSERT_EQ(service->AddFile(p, 1, nullptr), 0);
    for (const char* p : {"/out/z.mp4", "/out/a.mp4"})
        ASSERT_EQ(service->AddFile(p, 2, nullptr), 0);
    service->NextFile(1, nullptr);  // the cursor need not stand at the start
    Reopen();
    lib->RebuildFromCatalogue();
    const std::vector<std::string> expected = {"/v1/a.mp4",  "/out/a.mp4", "/v2/a.mp4",
                                               "/out/a.mp4", "/v1/b.mp4",  "/out/z.mp4"};
    EXPECT_EQ(Paths(), expected);
    const int states[] = {0, 3, 0, 3, 0, 3};
    for (int i = 0; i < lib->count(); ++i) {
        EXPECT_EQ(lib->at(i).state, states[i]) << i;
        EXPECT_EQ(lib->at(i).published, 1);
        EXPECT_EQ(S(lib->at(i).digest), support::Md5Hex(S(lib->at(i).path)));
    }
    // None of the files exist: every entry is missing, and none is published again.
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < lib->count(); ++i) EXPECT_EQ(lib->at(i).state, library::VS_MISSING);
    EXPECT_EQ(lib->at(1).savedState, library::VS_CONVERTED);
    EXPECT_EQ(service->FileCount(1), 3);
    EXPECT_EQ(service->FileCount(2), 2);
}

TEST_F(LibraryCatalogueTest, DeletingConvertedCopiesKeepsRecordAndRelationInStep) {
    for (const char* p : {"/v1/a.mp4", "/v2/a.mp4"}) ASSERT_EQ(service->AddFile(p, 1, nullptr), 0);
    ASSERT_EQ(service->AddFile("/out/a.mp4", 2, nullptr), 0);
    testutil::WriteFile(home / "VideoRelation.xml",
                        library::FormatRelations({{"/v1/a.mp4", "/out/a.mp4"}}));
    Reopen();
    lib->RebuildFromCatalogue();
    ASSERT_TRUE(WaitIdle());
    // The converted file stands behind both sources of its name; all are missing.
    ASSERT_EQ(Paths(),
              (std::vector<std::string>{"/v1/a.mp4", "/out/a.mp4", "/v2/a.mp4", "/out/a.mp4"}));
    ASSERT_TRUE(lib->IsConverted("/v1/a.mp4"));

    // One copy goes: the other still needs the catalogue record.
    lib->SetSelected(lib->at(1).id, true);
    lib->DeleteSelected();
    EXPECT_EQ(service->FileCount(2), 1);
    // The last copy goes: record and relation with it, so the source can be
    // converted again.
    lib->SetSelected(lib->at(2).id, true);
    lib->DeleteSelected();
    EXPECT_EQ(Paths(), (std::vector<std::string>{"/v1/a.mp4", "/v2/a.mp4"}));
    EXPECT_EQ(service->FileCount(2), 0);
    EXPECT_FALSE(lib->IsConverted("/v1/a.mp4"));
}

TEST_F(LibraryCatalogueTest, APipeNamedLikeAVideoIsRemovedWithoutHanging) {
    std::filesystem::create_directories(Videos());
    const std::string pipe = Videos() + "/pipe.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    lib->OnDropFiles({Q(pipe)});
    ASSERT_TRUE(WaitIdle(20000));
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(service->FileCount(1), 0);
}

TEST_F(LibraryCatalogueTest, AFileThatIsNoVideoNeverReachesTheCatalogue) {
    // Phones must never be offered it, not even for the moment before the
    // probe: the catalogue is watched at every turn of the event loop.
    const std::string text = Videos() + "/notes.mp4";
    testutil::WriteFile(text, std::string(4096, 'x'));
    lib->OnDropFiles({Q(text)});
    int seen = 0;
    while (lib->Busy()) {
        QCoreApplication::processEvents();
        seen += service->FileCount(1);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, 0);
    EXPECT_TRUE(Paths().empty());
    EXPECT_EQ(panel.Of(messages::WM_VIDEO_TILE_NOTICE).size(), 1u);
    EXPECT_FALSE(testutil::FileExists(home / ("file_root/" + support::Md5Hex(text))));
}

TEST_F(LibraryCatalogueTest, DeleteSelectedTakesEveryStateItsWay) {
    const std::string idle = Clip("idle.mp4"), waiting = Clip("waiting.mp4"),
                      interrupted = Clip("interrupted.mp4"), refused = Clip("refused.mp4"),
                      accepted = Clip("accepted.mp4"), unselected = Clip("unselected.mp4");
    lib->OnDropFiles({Q(idle), Q(waiting), Q(interrupted), Q(refused), Q(accepted), Q(unselected),
                      Q("/nowhere/missing.mp4")});
    ASSERT_TRUE(WaitIdle());
    const std::string output = OutputDir() + "/converted.mp4";
    testutil::WriteFile(output, testutil::ReadFile(idle));
    Notice(*lib, transcode::TaskEvent::Kind::Finished, Q(idle), Q(output));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(lib->relations().size(), 1u);
    Notice(*lib, transcode::TaskEvent::Kind::Waiting, Q(waiting));
    Notice(*lib, transcode::TaskEvent::Kind::Interrupted, Q(interrupted));
    Notice(*lib, transcode::TaskEvent::Kind::Started, Q(refused));
    Notice(*lib, transcode::TaskEvent::Kind::Started, Q(accepted));
    ASSERT_EQ(service->FileCount(1), 6);
    ASSERT_EQ(service->FileCount(2), 1);

    SelectPaths({idle, waiting, interrupted, refused, accepted, output, "/nowhere/missing.mp4"});
    // The conversion list keeps the task of `refused` and lets the others go.
    panel.refuseDelete = {Q(refused)};
    panel.messages.clear();
    lib->DeleteSelected();

    // Plain, waiting, interrupted, converted and missing entries go; of the
    // converting ones only the refused one stays, still selected, its record gone.
    EXPECT_EQ(Paths(), (std::vector<std::string>{refused, unselected}));
    EXPECT_EQ(EntryAt(refused).selected, 1);
    EXPECT_EQ(Walk(*service, 1), std::vector<std::string>{unselected});
    EXPECT_EQ(service->FileCount(2), 0);
    EXPECT_TRUE(lib->relations().empty());
    ASSERT_TRUE(lib->SaveRelations());
    EXPECT_EQ(testutil::ReadFile(home / "VideoRelation.xml"), "<VideoRelation />\n");
    std::vector<std::string> asked;
    for (const auto& m : panel.Of(messages::WM_DELETE_TASK)) asked.push_back(S(m.lText));
    // The converting ones are asked for in a second pass.
    EXPECT_EQ(asked, (std::vector<std::string>{waiting, interrupted, refused, accepted}));
    // Nothing is deleted from disk.
    EXPECT_TRUE(testutil::FileExists(idle));
    EXPECT_TRUE(testutil::FileExists(output));
}

TEST_F(LibraryCatalogueTest, SelectionStateTellsWhetherConvertApplies) {
    const std::string a = Clip("a.mp4"), b = Clip("b.mp4");
    lib->OnDropFiles({Q(a), Q(b), Q("/nowhere/c.mp4")});
    ASSERT_TRUE(WaitIdle());
    Notice(*lib, transcode::TaskEvent::Kind::Started, Q(b));
    struct Case {
        std::vector<std::string> selected;
        int result;
        std::vector<std::pair<int, int>> sent;
    } cases[] = {
        {{}, 0, {{2, 0}}},
        {{b}, 1, {{1, 0}}},
        {{"/nowhere/c.mp4"}, 1, {{1, 0}}},
        {{a, b}, 1, {{1, 1}}},  // a comes first and ends the walk
        {{b, "/nowhere/c.mp4"}, 1, {{1, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < lib->count(); ++i) lib->SetSelected(lib->at(i).id, false);
        SelectPaths(c.selected);
        panel.messages.clear();
        EXPECT_EQ(lib->UpdateSelectionState(), c.result);
        std::vector<std::pair<int, int>> sent;
        for (const auto& m : panel.Of(messages::WM_SELECTION_STATE))
            sent.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
        EXPECT_EQ(sent, c.sent) << c.selected.size();
    }
}

}  // namespace
