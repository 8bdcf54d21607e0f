// Handing entries to the conversion list and following its reports.
#include "LibraryFixture.h"
#include "messages/Messages.h"
#include "transcode/ConvertEvents.h"

using library::NameClashQuestion;

namespace {

// Answers the library's name-clash question from a scripted list of answers, taken front first,
// and records each shown name. Once the list is empty, every further question is answered kSkip.
class ScriptedQuestion : public NameClashQuestion {
public:
    int Ask(const QString& shownName) override {
        asked << shownName;
        return answers.empty() ? kSkip : answers.takeFirst();
    }
    QList<int> answers;
    QStringList asked;
};

class ConvertTest : public LibraryFixture {
protected:
    // The base SetUp builds `lib`, so the question can only be installed after it.
    void SetUp() override {
        LibraryFixture::SetUp();
        lib->SetClashQuestion(&question);
    }
    // Loaded entries for the clips of these names, all selected.
    std::vector<std::string> Selected(const std::vector<std::string>& names) {
        // Copies a clip for each name, drops them all in one call, waits for loading, then selects
        // them; the returned paths follow the order of `names`.
        std::vector<std::string> paths;
        QStringList drop;
        for (const auto& n : names) {
            paths.push_back(Clip(n));
            drop << Q(paths.back());
        }
        lib->OnDropFiles(drop);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(WaitIdle());
        SelectPaths(paths);
        return paths;
    }
    void Touch(const std::string& outputName) {
        // A one-byte file in the output folder is enough to make that output name taken.
        testutil::WriteFile(OutputDir() + "/" + outputName, "x");
    }
    std::vector<std::string> RequestNames() const {
        // Names of the requests handed to the panel, in the order they were handed over.
        std::vector<std::string> names;
        for (const auto& r : panel.requests) names.push_back(S(r.name));
        return names;
    }

    ScriptedQuestion question;
};

using Kind = transcode::TaskEvent::Kind;

// One selected entry yields one request whose fields copy the entry's. The entry is deselected
// afterwards, and 64 by 48 is the size of the fixture's template clip.
TEST_F(ConvertTest, RequestCarriesTheEntrysTexts) {
    const auto paths = Selected({"a.mp4"});
    EXPECT_EQ(lib->ConvertSelected(), 1);
    ASSERT_EQ(panel.requests.size(), 1u);
    const auto& r = panel.requests[0];
    const auto& e = lib->at(0);
    EXPECT_EQ(S(r.path), paths[0]);
    EXPECT_EQ(r.name, QString("a.mp4"));
    EXPECT_EQ(r.thumbnailPath, e.thumbnailPath);
    EXPECT_EQ(r.fileSize, e.fileSize);
    EXPECT_EQ(r.duration, e.duration);
    EXPECT_EQ(r.width, QString("64"));
    EXPECT_EQ(r.height, QString("48"));
    EXPECT_EQ(e.selected, 0);
    EXPECT_EQ(e.entryName, QString("a.mp4"));
}

TEST_F(ConvertTest, SkipsConvertedMissingAlreadyConvertedAndQueued) {
    // Builds a case for each kind of skip: p[3] is converted into x.mp4 and the output entry is
    // selected, p[1] vanishes from disk, p[2] has an active task, an unreachable path is dropped
    // and selected, and p[0] is deselected.
    const auto p = Selected({"conv.mp4", "gone.mp4", "queued.mp4", "again.mp4"});
    lib->OnDropFiles({Q("/nowhere/missing.mp4")});
    ASSERT_TRUE(WaitIdle());
    SelectPaths({"/nowhere/missing.mp4"});
    testutil::WriteFile(OutputDir() + "/x.mp4", testutil::ReadFile(p[3]));
    Notice(*lib, Kind::Finished, Q(p[3]), Q(OutputDir() + "/x.mp4"));
    ASSERT_TRUE(WaitIdle());
    lib->SetSelected(lib->at(IndexOfPath(OutputDir() + "/x.mp4")).id, true);
    std::remove(p[1].c_str());  // vanished before Convert
    panel.activeTasks << Q("queued.mp4|" + p[2]);
    lib->SetSelected(EntryAt(p[0]).id, false);

    // Nothing is handed over, so the result is 0.
    EXPECT_EQ(lib->ConvertSelected(), 0);
    EXPECT_TRUE(panel.requests.empty());
    // The missing file is noticed during ConvertSelected: the shown state turns VS_MISSING while
    // savedState keeps VS_IDLE.
    EXPECT_EQ(EntryAt(p[1]).state, library::VS_MISSING);
    EXPECT_EQ(EntryAt(p[1]).savedState, library::VS_IDLE);
    // Every selection is cleared, the skipped entries included.
    for (int i = 0; i < lib->count(); ++i) EXPECT_EQ(lib->at(i).selected, 0) << i;
    EXPECT_TRUE(question.asked.isEmpty());  // no question, no toast
    EXPECT_TRUE(panel.Toasts().empty());

    // Once the converted entry is deleted, its source converts again.
    lib->SetSelected(lib->at(IndexOfPath(OutputDir() + "/x.mp4")).id, true);
    lib->DeleteSelected();
    lib->SetSelected(EntryAt(p[3]).id, true);
    EXPECT_EQ(lib->ConvertSelected(), 1);
    EXPECT_EQ(RequestNames(), std::vector<std::string>{"again.mp4"});
}

TEST_F(ConvertTest, ClashLooksForTheMp4OutputAndFindsAFreeName) {
    // The transcoder writes movie.mp4 for movie.mkv: that is the clash.
    Touch("movie.mp4");
    Touch("movie(1).mp4");
    Touch("clip.mkv");  // a file of the source's own name is no clash
    Selected({"movie.mkv", "clip.mkv", "a_very_long_name.mp4"});
    Touch("a_very_long_name.mp4");
    // Two clashes are expected, movie.mkv and a_very_long_name.mp4, and each is answered
    // kContinue.
    question.answers = {NameClashQuestion::kContinue, NameClashQuestion::kContinue};
    // Three requests go out and the result is still 1, so the result is not a request count.
    EXPECT_EQ(lib->ConvertSelected(), 1);
    // The shown name is cut to its first ten characters plus "..." ("a_very_lon...").
    EXPECT_EQ(question.asked, (QStringList{"movie.mkv", "a_very_lon..."}));
    // The chosen suffix goes onto the source's own extension: movie(2).mkv, although the clash was
    // looked for under .mp4.
    EXPECT_EQ(RequestNames(),
              (std::vector<std::string>{"movie(2).mkv", "clip.mkv", "a_very_long_name(1).mp4"}));
    EXPECT_EQ(lib->at(0).outputName, QString("movie(2).mkv"));
}

TEST_F(ConvertTest, SkipAndCancelInTheClashQuestion) {
    // 1.mp4 has no clash and is requested, 2.mp4 clashes and is skipped, and 3.mp4 clashes and
    // cancels, so 4 and 5 are never reached.
    const auto p = Selected({"1.mp4", "2.mp4", "3.mp4", "4.mp4", "5.mp4"});
    for (const char* n : {"2.mp4", "3.mp4"}) Touch(n);
    question.answers = {NameClashQuestion::kSkip, NameClashQuestion::kCancel};
    EXPECT_EQ(lib->ConvertSelected(), 0);
    EXPECT_EQ(RequestNames(), std::vector<std::string>{"1.mp4"});
    // Entries already handled (1 and 2) are deselected; the cancelled one and those after it stay
    // selected.
    const int selected[] = {0, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(EntryAt(p[i]).selected, selected[i]) << i;
}

TEST_F(ConvertTest, PanelReportingBackDuringTheHandOffIsSafe) {
    const auto p = Selected({"a.mp4", "b.mp4", "c.mp4"});
    const std::string output = OutputDir() + "/a.mp4";
    // The queue reports each new task at once; the first one even finishes,
    // which inserts an entry while the selection is being walked.
    panel.onMessage = [&](const FakePanel::Message&, const library::ConversionRequest* r) {
        // Messages raised by signals carry no request; only Enqueue passes one.
        if (!r) return;
        const QString path = r->path;
        Notice(*lib, Kind::Waiting, path);
        if (path != Q(p[0])) return;
        testutil::WriteFile(output, testutil::ReadFile(p[0]));
        // Finishing a's task inside the hand-off inserts its output entry while ConvertSelected is
        // still walking the selection.
        Notice(*lib, Kind::Finished, path, Q(output));
    };
    EXPECT_EQ(lib->ConvertSelected(), 1);
    panel.onMessage = nullptr;
    EXPECT_EQ(RequestNames(), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));
    // The output is placed right after its source, and b and c are still requested once each.
    EXPECT_EQ(Paths(), (std::vector<std::string>{p[0], output, p[1], p[2]}));
    EXPECT_EQ(EntryAt(p[0]).state, library::VS_IDLE);
    // c only got its Waiting event, while a went back to idle through Finished.
    EXPECT_EQ(EntryAt(p[2]).state, library::VS_WAITING);
    ASSERT_TRUE(WaitIdle());
}

// a.mp4 through a(999).mp4 are taken, so no name is left and the result is an empty QString.
TEST_F(ConvertTest, UniqueNameSearchEndsAfter999) {
    Touch("a.mp4");
    for (int n = 1; n <= 999; ++n) Touch("a(" + std::to_string(n) + ").mp4");
    EXPECT_EQ(lib->MakeUniqueName("a.mp4"), QString());
    std::remove((OutputDir() + "/a(999).mp4").c_str());
    // Freeing a(999).mp4 makes it the answer even though a.mp4 exists: the search starts at (1).
    EXPECT_EQ(lib->MakeUniqueName("a.mp4"), QString("a(999).mp4"));
    // Without an extension, the suffix goes at the end, and a free base name still gets (1).
    EXPECT_EQ(lib->MakeUniqueName("noext"), QString("noext(1)"));
}

TEST_F(ConvertTest, QueueStatusMovesTheSourcesState) {
    const auto p = Selected({"s.mp4", "t.mp4"});
    // Each step pairs an event with the state and runningShown it must leave. Interrupted and
    // Removed keep runningShown true, while Failed and Finished clear it.
    struct Step {
        Kind kind;
        int state;
        bool running;
    } steps[] = {{Kind::Waiting, library::VS_WAITING, false},
                 {Kind::Started, library::VS_CONVERTING, true},
                 {Kind::Interrupted, library::VS_INTERRUPTED, true},
                 {Kind::Waiting, library::VS_WAITING, false},
                 {Kind::Failed, library::VS_IDLE, false},
                 {Kind::Started, library::VS_CONVERTING, true},
                 {Kind::Removed, library::VS_IDLE, true},
                 {Kind::Started, library::VS_CONVERTING, true},
                 {Kind::Finished, library::VS_IDLE, false}};
    for (const Step& s : steps) {
        Notice(*lib, s.kind, Q(p[0]));
        EXPECT_EQ(EntryAt(p[0]).state, s.state) << static_cast<int>(s.kind);
        EXPECT_EQ(EntryAt(p[0]).runningShown, s.running) << static_cast<int>(s.kind);
    }
    // Events naming p[0] leave the other entry at VS_IDLE.
    EXPECT_EQ(EntryAt(p[1]).state, library::VS_IDLE);
    // An event for a path with no entry changes nothing and must not throw.
    Notice(*lib, Kind::Started, Q("/no/such/source.mp4"));  // ignored
}

// s.mp4's output has the same name and goes right after its source; t.mkv's output is t.mp4 and is
// appended at the end.
TEST_F(ConvertTest, FinishedOutputFollowsItsSourceAndIsPublishedInList2) {
    const auto p = Selected({"s.mp4", "t.mkv", "u.mp4"});
    EXPECT_EQ(lib->ConvertSelected(), 1);
    Notice(*lib, Kind::Started, Q(p[0]));
    const std::string sameName = OutputDir() + "/s.mp4";
    const std::string otherName = OutputDir() + "/t.mp4";
    testutil::WriteFile(sameName, testutil::ReadFile(p[0]));
    testutil::WriteFile(otherName, testutil::ReadFile(p[1]));
    Notice(*lib, Kind::Finished, Q(p[0]), Q(sameName));
    Notice(*lib, Kind::Started, Q(p[1]));
    Notice(*lib, Kind::Finished, Q(p[1]), Q(otherName));
    EXPECT_EQ(Paths(), (std::vector<std::string>{p[0], sameName, p[1], p[2], otherName}));
    EXPECT_EQ(EntryAt(p[0]).state, library::VS_IDLE);  // reset by the same-named output
    EXPECT_EQ(EntryAt(p[1]).state, library::VS_IDLE);  // its task finished
    // Each finished task raises one balloon, named after its output file.
    EXPECT_EQ(view.balloons, (QStringList{"s.mp4", "t.mp4"}));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(lib->SaveRelations());
    // Only after saving relations does the output entry read VS_CONVERTED and ready.
    EXPECT_EQ(EntryAt(sameName).state, library::VS_CONVERTED);
    EXPECT_EQ(EntryAt(sameName).ready, 1);
    // The conversion list reports a finished row's removal under the output's
    // path: the converted entry stays what it is.
    Notice(*lib, Kind::Removed, Q(sameName));
    EXPECT_EQ(EntryAt(sameName).state, library::VS_CONVERTED);
    // Both outputs are counted in the service's list 2, and VideoRelation.xml holds exactly the
    // two source-to-output pairs.
    EXPECT_EQ(service->FileCount(2), 2);
    EXPECT_TRUE(lib->IsConverted(Q(p[0])));
    EXPECT_EQ(testutil::ReadFile(home / "VideoRelation.xml"),
              library::FormatRelations({{Q(p[0]), Q(sameName)}, {Q(p[1]), Q(otherName)}}));

    // After a restart the converted file is shown behind its source again,
    // the other one after all sources.
    Reopen(true);
    lib->RebuildFromCatalogue();
    const auto paths = Paths();
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths.at(static_cast<std::size_t>(IndexOfPath(p[0]) + 1)), sameName);
    EXPECT_EQ(paths.back(), otherName);
    EXPECT_EQ(lib->relations().size(), 2u);
    ASSERT_TRUE(WaitIdle());
}

}  // namespace
