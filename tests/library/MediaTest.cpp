// Real ffmpeg and libmediainfo on clips made here: probing, thumbnails,
// unreadable files, and the bounds on thumbnail work.
#include <sys/stat.h>

#include <QThread>

#include "LibraryFixture.h"
#include "common/VrBoxes.h"
#include "library/JpegSize.h"
#include "messages/Messages.h"
#include "support/Digest.h"

using library::VideoEntry;

namespace {

// Helpers that make real clips with the test utility and cut reference frames with the ffmpeg
// command line.
class MediaTest : public LibraryFixture {
protected:
    std::string Make(const std::string& name, int seconds, int w, int h, bool audio) {
        const std::string path = Videos() + "/" + name;
        EXPECT_TRUE(testutil::MakeClip(path, seconds, w, h, audio)) << name;
        return path;
    }
    // Extracts one frame at `at`, scaled to 128x72 like the library's thumbnails, so the bytes can
    // be compared with the library's picture.
    static std::string Frame(const std::string& clip, const std::string& at,
                             const std::string& out) {
        testutil::RunCommand("ffmpeg -nostdin -loglevel error -ss " + at + " -i '" + clip +
                             "' -y -f image2 -s 128x72 -vframes 1 '" + out + "'");
        return testutil::ReadFile(out);
    }
};

TEST_F(MediaTest, DroppedFilesAreProbedPublishedAndThumbnailed) {
    // Only two thumbnail slots, so the PeakChildren check below can show that no more than two ran
    // at once.
    Reopen(false, 2);
    const std::string main = Make("main.mp4", 20, 320, 240, true);
    const std::string wide = Make("wide.mp4", 16, 400, 200, false);        // 2:1, the 360° family
    const std::string classic = Make("classic.mkv", 16, 400, 300, false);  // 4:3
    const std::string shortClip = Make("short.mp4", 3, 160, 120, false);
    // An audio-only file and a text file, both of which the library must drop.
    const std::string audio = Videos() + "/audio.mp4";
    ASSERT_EQ(testutil::RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                   "sine=duration=2 -c:a aac '" +
                                   audio + "'"),
              0);
    const std::string text = Videos() + "/x.mp4";
    testutil::WriteFile(text, "not a video at all\n");

    lib->OnDropFiles({Q(main), Q(wide), Q(classic), Q(shortClip), Q(audio), Q(text)});
    ASSERT_TRUE(WaitIdle(120000));

    // The audio-only and text files are gone, with their records, silently.
    EXPECT_EQ(Paths(), (std::vector<std::string>{main, wide, classic, shortClip}));
    EXPECT_EQ(service->FileCount(1), 4);
    for (const std::string& gone : {audio, text})
        EXPECT_FALSE(testutil::FileExists(home / ("file_root/" + support::Md5Hex(gone))));
    EXPECT_EQ(panel.Of(messages::WM_VIDEO_TILE_NOTICE).size(), 2u);
    EXPECT_TRUE(panel.Toasts().empty());

    struct Expect {
        std::string path, width, height;
        bool thumbnail;
    } expects[] = {{main, "320", "240", true},
                   {wide, "400", "200", true},
                   {classic, "400", "300", true},
                   {shortClip, "160", "120", true}};  // shorter than 15 s: its middle
    // Every clip here expects a thumbnail, so the no-thumbnail branch is not exercised by these
    // cases.
    for (const Expect& x : expects) {
        const VideoEntry& e = EntryAt(x.path);
        EXPECT_EQ(e.ready, 1);
        EXPECT_EQ(S(e.width), x.width) << x.path;
        EXPECT_EQ(S(e.height), x.height) << x.path;
        EXPECT_FALSE(e.duration.isEmpty());
        EXPECT_EQ(S(e.fileSize), std::to_string(testutil::ReadFile(x.path).size()));
        EXPECT_EQ(e.hasThumbnail, x.thumbnail ? 1 : 0) << x.path;
        EXPECT_EQ(S(e.thumbnailPath), ThumbnailOf(e));
        const auto size = library::JpegFileSize(ThumbnailOf(e));
        EXPECT_EQ(size.width, x.thumbnail ? 128 : 0) << x.path;
        EXPECT_EQ(size.height, x.thumbnail ? 72 : 0) << x.path;
        if (!x.thumbnail) {
            EXPECT_FALSE(testutil::FileExists(ThumbnailOf(e)));
        }
    }
    // The 20 s clip's duration text must read at least 19900.
    EXPECT_GE(QString(EntryAt(main).duration).toInt(), 19900);
    // The picture is the frame at 15 s (the clip has one key frame, at 0).
    const std::string thumb = testutil::ReadFile(ThumbnailOf(EntryAt(main)));
    EXPECT_EQ(thumb, Frame(main, "00:00:15", home / "ref15.jpg"));
    EXPECT_NE(thumb, Frame(main, "00:00:05", home / "ref05.jpg"));
    EXPECT_EQ(testutil::ReadFile(ThumbnailOf(EntryAt(shortClip))),
              Frame(shortClip, "00:00:01.500", home / "ref-short.jpg"));
    EXPECT_LE(lib->thumbnails().PeakChildren(), 2);

    // While the program was closed: one thumbnail was deleted, one spoiled,
    // and one source moved away. At the next start the first two are made
    // again; the moved source is missing but keeps its picture.
    const std::string wideThumb = ThumbnailOf(EntryAt(wide));
    // The modification time of the wide clip's thumbnail is recorded so the restart can be shown
    // not to rewrite it.
    struct stat before {};
    ASSERT_EQ(::stat(wideThumb.c_str(), &before), 0);
    const std::string mainThumb = ThumbnailOf(EntryAt(main));
    const std::string classicThumb = ThumbnailOf(EntryAt(classic));
    std::remove(mainThumb.c_str());
    testutil::WriteFile(classicThumb, "not a picture");
    ASSERT_EQ(std::rename(wide.c_str(), (home / "moved.mp4").c_str()), 0);
    // The restarted service reloads file_root, and the rebuild regenerates the deleted and the
    // spoiled thumbnail.
    Reopen(true, 2);
    lib->RebuildFromCatalogue();
    ASSERT_TRUE(WaitIdle(120000));
    EXPECT_EQ(lib->count(), 4);
    for (const std::string& made : {main, classic}) {
        EXPECT_EQ(EntryAt(made).hasThumbnail, 1) << made;
        EXPECT_EQ(library::JpegFileSize(ThumbnailOf(EntryAt(made))).width, 128) << made;
    }
    EXPECT_EQ(EntryAt(wide).state, library::VS_MISSING);
    EXPECT_EQ(EntryAt(wide).hasThumbnail, 1);
    struct stat after {};
    ASSERT_EQ(::stat(wideThumb.c_str(), &after), 0);
    // The moved source is VS_MISSING, but its existing thumbnail is neither touched nor remade.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(EntryAt(shortClip).hasThumbnail, 1);
    EXPECT_EQ(service->FileCount(1), 4);
}

// Each loaded entry keeps its VR layout, found again by its digest.
TEST_F(MediaTest, EntriesKeepTheirVrLayout) {
    // Three sources of VR layout are checked: the file name, added VR metadata boxes, and a 2:1
    // frame.
    const std::string named = Make("trip_180_LR.mp4", 1, 320, 240, false);
    const std::string tagged = Make("dome.mp4", 1, 320, 240, false);
    ASSERT_TRUE(testutil::AddVrBoxes(tagged, {1, testutil::VrBoxes::Sphere::Full}));
    const std::string plain = Make("plain.mp4", 1, 400, 200, false);
    lib->OnDropFiles({Q(named), Q(tagged), Q(plain)});
    ASSERT_TRUE(WaitIdle(120000));
    ASSERT_EQ(lib->count(), 3);
    const std::pair<std::string, std::string> expects[] = {
        {named, "180 sbs (name)"}, {tagged, "360 tb (metadata)"}, {plain, "360 mono (aspect)"}};
    for (const auto& [path, layout] : expects) {
        const VideoEntry& e = EntryAt(path);
        EXPECT_EQ(e.vrLayout.Describe(), layout) << path;
        // FindByDigest returns the entry itself, not a copy; an empty or unknown digest gives
        // nullptr.
        EXPECT_EQ(lib->FindByDigest(e.digest), &e) << path;
    }
    EXPECT_EQ(lib->FindByDigest(""), nullptr);
    EXPECT_EQ(lib->FindByDigest(QString::fromStdString(support::Md5Hex("/elsewhere.mp4"))),
              nullptr);
}

// The catalogue learns each published video's facts for the headset players'
// feed, on a first load and again when the library is rebuilt from it.
TEST_F(MediaTest, PublishedEntriesTellTheFeedTheirFacts) {
    const std::string vr = Make("trip_180_LR.mp4", 2, 320, 240, false);
    const std::string globe = Make("globe_360_TB.mp4", 1, 320, 240, false);
    lib->OnDropFiles({Q(vr), Q(globe)});
    ASSERT_TRUE(WaitIdle(120000));
    ASSERT_EQ(lib->count(), 2);
    const std::string vrDigest = S(EntryAt(vr).digest);
    const std::string globeDigest = S(EntryAt(globe).digest);

    // Round 0 checks the feed after dropping the files, then restarts and rebuilds; round 1
    // repeats the same checks on the rebuilt library.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "dropped" : "rebuilt");
        const auto items = service->FeedItems();
        ASSERT_EQ(items.size(), 2u);
        for (const auto& item : items) {
            const bool isVr = item.digest == vrDigest;  // else the 360° one
            EXPECT_TRUE(isVr || item.digest == globeDigest) << item.digest;
            EXPECT_EQ(item.title, isVr ? "trip_180_LR.mp4" : "globe_360_TB.mp4");
            EXPECT_EQ(item.seconds, isVr ? 2 : 1);
            EXPECT_EQ(item.width, 320);
            EXPECT_EQ(item.height, 240);
            struct stat info {};
            ASSERT_EQ(::stat((isVr ? vr : globe).c_str(), &info), 0);
            EXPECT_EQ(item.size, static_cast<std::uint64_t>(info.st_size));
            EXPECT_EQ(item.screenType, isVr ? "dome" : "sphere");
            EXPECT_EQ(item.stereoMode, isVr ? "sbs" : "tb");
            EXPECT_TRUE(item.is3d);
        }
        if (round == 0) {
            Reopen(true);
            lib->RebuildFromCatalogue();
            ASSERT_TRUE(WaitIdle(120000));
            ASSERT_EQ(lib->count(), 2);
        }
    }
}

TEST_F(MediaTest, EntryRemovedDuringItsThumbnailLeavesNoPicture) {
    const std::string clip = Make("long.mp4", 20, 320, 240, false);
    lib->OnDropFiles({Q(clip)});
    // Wait for the load, not the thumbnail.
    for (int i = 0; i < 2000 && !lib->at(0).ready; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_EQ(lib->at(0).ready, 1);
    const std::string thumbnail = ThumbnailOf(lib->at(0));
    lib->SetSelected(lib->at(0).id, true);
    // The entry is deleted while its thumbnail may still be in progress; afterwards no record and
    // no picture file may remain.
    lib->DeleteSelected();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(service->FileCount(1), 0);
    EXPECT_FALSE(testutil::FileExists(thumbnail));
}

}  // namespace
