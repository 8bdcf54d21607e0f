/*
 * Tests the catalogue side of Service through the fixture's `service`. AddFile checks a path and a
 * list type, writes a descriptor named by the path's MD5 hex digest under FileRoot(), and lists
 * the record in list 1 or 2, each of fixed size. NextFile walks a list with a cursor that
 * snapshots leave alone and removals move on. RemoveFile deletes the descriptor and its thumbnail,
 * while LoadDescriptor and LoadCatalogue rebuild the lists from FileRoot(). Shutdown rewrites the
 * flags, and FeedItems joins listed records with media facts.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "ConService/Format/DescriptorFile.h"
#include "ServiceFixture.h"
#include "support/Digest.h"

using conservice::Service;
using testutil::FileExists;
using testutil::ReadFile;

namespace {

using CatalogueTest = ServiceFixture;

// Drains the walk of list `type` into names; NextFile returns false once past the end and then
// starts again, so the next walk begins at the first record.
std::vector<std::string> WalkNames(Service& service, int type) {
    std::vector<std::string> names;
    Service::FileInfo info;
    while (service.NextFile(type, &info)) names.push_back(info.name);
    return names;
}

TEST_F(CatalogueTest, AddFileWritesTheDescriptorBytes) {
    std::string digest;
    ASSERT_EQ(service->AddFile("D:/Movies/trip.mp4", 1, &digest), Service::kAdded);
    EXPECT_EQ(digest, support::Md5Hex("D:/Movies/trip.mp4"));

    // The descriptor's file name is the digest itself, directly under FileRoot().
    const std::string bytes = ReadFile(FileRoot() + "/" + digest);
    std::string expected = "wqmx";
    expected += std::string("\x01\x00\x00", 3);  // type 1, file and thumbnail missing
    // Each field follows its two length bytes: 8 for "trip.mp4", 32 for the digest and 18 for the
    // path, as the strings after them show.
    expected += std::string("\x08\x00", 2) + "trip.mp4";
    expected += std::string("\x20\x00", 2) + digest;
    expected += std::string("\x12\x00", 2) + "D:/Movies/trip.mp4";
    // 4 leading bytes + 3 header bytes + (2 + 8) + (2 + 32) + (2 + 18) = 71.
    EXPECT_EQ(bytes.size(), 71u);
    EXPECT_EQ(testutil::Hex(bytes), testutil::Hex(expected));
    EXPECT_EQ(service->FileCount(1), 1);
}

TEST_F(CatalogueTest, AddFileRefusesWhatCannotBePublished) {
    // 56 'n' plus ".mp4" makes a 60-byte name, the largest accepted; the second case's extra "x"
    // makes it 61.
    const std::string name60(56, 'n');  // + ".mp4" = 60 bytes
    struct Case {
        std::string path;
        int type;
        int result;
    } cases[] = {
        {"/v/" + name60 + ".mp4", 1, Service::kAdded},
        {"/v/x" + name60 + ".mp4", 1, Service::kInvalid},  // 61-byte name
        {"/v/a.mp4", 3, Service::kInvalid},
        {"/v/a.mp4", 0, Service::kInvalid},
        {"C:\\Movies\\a.mp4", 1, Service::kInvalid},  // no "/"
        {"", 1, Service::kInvalid},
        {"/v/folder/", 2, Service::kInvalid},  // empty name
    };
    for (const Case& c : cases) {
        std::string digest;
        EXPECT_EQ(service->AddFile(c.path, c.type, &digest), c.result) << c.path;
        // The digest is filled only on kAdded and stays empty for every refusal.
        EXPECT_EQ(digest.empty(), c.result != Service::kAdded) << c.path;
    }
    // Only the first case is added, so list 1 holds one record.
    EXPECT_EQ(service->FileCount(1), 1);
}

TEST_F(CatalogueTest, ListHoldsThirtyFiveRecordsEach) {
    std::string digest;
    for (int i = 0; i < 35; ++i)
        ASSERT_EQ(service->AddFile("/v/" + std::to_string(i) + ".mp4", 2, &digest),
                  Service::kAdded);
    // Indexes 0 to 34 filled list 2, so the 36th add is refused; list 1 still takes one, so the
    // limit is per list.
    EXPECT_EQ(service->AddFile("/v/36.mp4", 2, &digest), Service::kListFull);
    EXPECT_EQ(service->AddFile("/v/other.mp4", 1, &digest), Service::kAdded);  // list 1 apart
    service->RemoveFile(2, "/v/7.mp4");
    // Removing one record frees exactly one place.
    EXPECT_EQ(service->AddFile("/v/36.mp4", 2, &digest), Service::kAdded);
}

TEST_F(CatalogueTest, AFileWhoseDescriptorCannotBeWrittenIsNotPublished) {
    // A folder where the descriptor file should go stops root as well.
    const std::string path = "/v/blocked.mp4";
    const std::string descriptor = FileRoot() + "/" + support::Md5Hex(path);
    ASSERT_EQ(::mkdir(descriptor.c_str(), 0755), 0);
    // More failures than a list has places: none may keep a place.
    for (int i = 0; i <= 35; ++i) {
        std::string digest, why;
        ASSERT_EQ(service->AddFile(path, 1, &digest, &why), Service::kNotSaved);
        EXPECT_TRUE(digest.empty());
        EXPECT_NE(why.find("descriptor"), std::string::npos) << why;
        // The reason names the descriptor and its full path.
        EXPECT_NE(why.find(descriptor), std::string::npos) << why;
    }
    EXPECT_EQ(service->FileCount(1), 0);
    EXPECT_TRUE(service->ListSnapshot(1).empty());
    Service::FileInfo info;
    EXPECT_FALSE(service->NextFile(1, &info));

    EXPECT_EQ(service->AddFile("/v/other.mp4", 1, nullptr), Service::kAdded);
    ASSERT_EQ(::rmdir(descriptor.c_str()), 0);
    // With the directory gone the same path is added, so the failures left no record behind to
    // clash with it.
    EXPECT_EQ(service->AddFile(path, 1, nullptr), Service::kAdded);
    EXPECT_EQ(service->FileCount(1), 2);
}

TEST_F(CatalogueTest, ListSnapshotCopiesTheListWithoutMovingTheWalk) {
    const std::string video = MakeVideo("a.mp4");
    std::string digest;
    ASSERT_EQ(service->AddFile(video, 1, &digest), Service::kAdded);
    ASSERT_EQ(service->AddFile("/v/b.mp4", 1, nullptr), Service::kAdded);
    ASSERT_EQ(service->AddFile("/v/c.mp4", 2, nullptr), Service::kAdded);
    Service::FileInfo info;
    ASSERT_TRUE(service->NextFile(1, &info));  // the walk stands on b

    // The snapshot keeps add order; a.mp4 is a real file from MakeVideo so its fileFlag is 1,
    // while /v/b.mp4 does not exist and gets 0.
    const auto list1 = service->ListSnapshot(1);
    ASSERT_EQ(list1.size(), 2u);
    EXPECT_EQ(list1[0].name, "a.mp4");
    EXPECT_EQ(list1[0].path, video);
    EXPECT_EQ(list1[0].digest, digest);
    EXPECT_EQ(list1[0].fileFlag, 1);
    EXPECT_EQ(list1[1].path, "/v/b.mp4");
    EXPECT_EQ(list1[1].fileFlag, 0);
    ASSERT_EQ(service->ListSnapshot(2).size(), 1u);
    // List 3 is not a valid list, so its snapshot is just empty.
    EXPECT_TRUE(service->ListSnapshot(3).empty());

    // Taking snapshots did not move the cursor: the walk still yields b.
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "b.mp4");
}

TEST_F(CatalogueTest, NextFileWalksOnceThenStartsAgain) {
    std::string digest;
    service->AddFile("/v/a.mp4", 1, &digest);
    service->AddFile("/v/b.mp4", 1, &digest);
    Service::FileInfo info;
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "a.mp4");
    EXPECT_EQ(info.path, "/v/a.mp4");
    EXPECT_EQ(info.digest, support::Md5Hex("/v/a.mp4"));
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "b.mp4");
    // After the last record NextFile returns false once and resets the cursor.
    EXPECT_FALSE(service->NextFile(1, &info));
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "a.mp4");
    // An invalid list type yields no record.
    EXPECT_FALSE(service->NextFile(3, &info));
}

TEST_F(CatalogueTest, RemovingTheCursorRecordMovesTheWalkOn) {
    std::string digest;
    for (const char* n : {"a", "b", "c"}) service->AddFile(std::string("/v/") + n, 1, &digest);
    Service::FileInfo info;
    ASSERT_TRUE(service->NextFile(1, &info));  // a; the cursor is on b
    // Removing the record under the cursor moves it to the successor, so the walk neither ends nor
    // skips c.
    service->RemoveFile(1, "/v/b");
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "c");
}

TEST_F(CatalogueTest, RemoveFileKeepsOrderAndDeletesBothFiles) {
    std::string a, b, c;
    service->AddFile(MakeVideo("a.mp4"), 1, &a);
    service->AddFile(MakeVideo("b.mp4"), 1, &b);
    service->AddFile(MakeVideo("c.mp4"), 1, &c);
    // Plants a thumbnail for b under image/<digest>.jpg so its removal can be seen.
    testutil::WriteFile(FileRoot() + "/image/" + b + ".jpg", "jpeg");
    // Removes by the same path MakeVideo returned; the next line's unlisted path changes nothing.
    service->RemoveFile(1, home / "videos/b.mp4");
    service->RemoveFile(1, "/not/published.mp4");
    EXPECT_EQ(WalkNames(*service, 1), (std::vector<std::string>{"a.mp4", "c.mp4"}));
    EXPECT_FALSE(FileExists(FileRoot() + "/" + b));
    EXPECT_FALSE(FileExists(FileRoot() + "/image/" + b + ".jpg"));
    EXPECT_TRUE(FileExists(FileRoot() + "/" + a));
    EXPECT_TRUE(FileExists(home / "videos/b.mp4"));  // the video itself stays
}

TEST_F(CatalogueTest, BothListsComeBackAfterARestart) {
    std::map<std::string, std::string> digests;
    for (const char* n : {"s1.mp4", "s2.mp4", "s3.mp4"}) {
        std::string d;
        ASSERT_EQ(service->AddFile(MakeVideo(n), 1, &d), Service::kAdded);
        digests[n] = d;
    }
    std::string d;
    ASSERT_EQ(service->AddFile(MakeVideo("c1.mp4"), 2, &d), Service::kAdded);
    // Restart rebuilds the service from what FileRoot() holds.
    Restart();

    // The lists follow the directory order of file_root.
    std::vector<std::string> expected1, expected2;
    // The expected order comes from readdir, so the test holds for whatever order the file system
    // returns.
    DIR* dir = ::opendir(FileRoot().c_str());
    while (const dirent* e = ::readdir(dir)) {
        for (const auto& [name, digest] : digests)
            if (digest == e->d_name) expected1.push_back(name);
        if (d == e->d_name) expected2.push_back("c1.mp4");
    }
    ::closedir(dir);
    EXPECT_EQ(WalkNames(*service, 1), expected1);
    EXPECT_EQ(WalkNames(*service, 2), expected2);
    Service::FileInfo info;
    ASSERT_TRUE(service->NextFile(2, &info));
    EXPECT_EQ(info.path, home / "videos/c1.mp4");
    EXPECT_EQ(info.digest, d);
    // c1.mp4 exists on disk, so the reloaded file flag is 1.
    EXPECT_EQ(info.fileFlag, 1);
}

TEST_F(CatalogueTest, BrokenDescriptorsAreSkippedAtStart) {
    // 32 'a' has the shape of a digest, so each case is read as a descriptor.
    const std::string digest(32, 'a');
    auto descriptor = [&](std::uint8_t type, const std::string& name, const std::string& dig,
                          const std::string& path) {
        // Arguments in order: type, file flag, thumbnail flag, name, digest, path.
        return conservice::EncodeDescriptor({type, 1, 0, name, dig, path});
    };
    const std::string good = descriptor(1, "ok.mp4", digest, "/v/ok.mp4");
    std::string nameRunsPast = good;
    // Index 7 is the first byte after the 4 leading and 3 header bytes, where the name's length
    // starts.
    nameRunsPast[7] = 0x7F;  // name length past the end of the bytes
    std::string pathRunsPast = good;
    // `good` ends with the 9-byte path "/v/ok.mp4", so size - 9 - 2 is the first of the two length
    // bytes before it.
    pathRunsPast[good.size() - 9 - 2] = 0x30;  // path length 48 > 9 bytes there
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"good", good, true},
        {"name length past the bytes", nameRunsPast, false},
        {"path length past the bytes", pathRunsPast, false},
        {"cut short", good.substr(0, 20), false},
        {"no magic", "xxxx" + good.substr(4), false},
        {"type 3", descriptor(3, "ok.mp4", digest, "/v/ok.mp4"), false},
        {"name longer than 60", descriptor(1, std::string(61, 'n'), digest, "/v/n"), false},
        {"path longer than its field", descriptor(1, "a", digest, std::string(1024, 'p')), false},
        {"digest not 32", descriptor(1, "a", "abc", "/v/a"), false},
        {"empty", "", false},
    };
    // Each case overwrites the same file; only the good one adds a record, hence a count of 1 at
    // the end.
    for (const Case& c : cases) {
        testutil::WriteFile(FileRoot() + "/" + digest, c.bytes);
        EXPECT_EQ(service->LoadDescriptor(digest), c.loads) << c.what;
    }
    // Names that are not 32-character digests, the image folder among them, are refused.
    EXPECT_FALSE(service->LoadDescriptor("short-name"));
    EXPECT_FALSE(service->LoadDescriptor("image"));
    EXPECT_EQ(service->FileCount(1), 1);
}

// What a start finds in file_root: junk must not push the real entries out
// of the list, a FIFO must not hold the start, a cut-short descriptor is
// kept aside for the user rather than dropped.
TEST_F(CatalogueTest, StartUpLoadPutsRealEntriesFirstAndKeepsDamagedOnesAside) {
    // Writes a well-formed descriptor whose file name matches the digest inside it.
    auto write = [&](const std::string& path, const std::string& name) {
        const std::string digest = support::Md5Hex(path);
        testutil::WriteFile(FileRoot() + "/" + digest,
                            conservice::EncodeDescriptor({1, 1, 0, name, digest, path}));
        return digest;
    };
    std::vector<std::string> real;
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        const std::string video = MakeVideo(name);
        write(video, name);
        real.push_back(name);
    }
    // The 100 junk records point to paths that do not exist, yet all 103 descriptors decode.
    for (int i = 0; i < 100; ++i) write("/nowhere/junk" + std::to_string(i) + ".mp4", "junk.mp4");
    const std::string fifo = FileRoot() + "/" + std::string(32, 'f');
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string cut = support::Md5Hex("/v/cut.mp4");
    const std::string cutBytes =
        conservice::EncodeDescriptor({1, 1, 0, "cut.mp4", cut, "/v/cut.mp4"}).substr(0, 30);
    testutil::WriteFile(FileRoot() + "/" + cut, cutBytes);
    testutil::WriteFile(FileRoot() + "/notes.txt", "not ours");
    // Named like a descriptor but naming another digest: planted, not ours.
    const std::string foreign(32, '1');
    testutil::WriteFile(FileRoot() + "/" + foreign,
                        conservice::EncodeDescriptor({1, 1, 0, "x.mp4", cut, "/v/x.mp4"}));

    const Service::CatalogueLoad load = service->LoadCatalogue();

    EXPECT_EQ(load.loaded, conservice::kMaxRecordsPerList);
    // 103 well-formed descriptors (3 real, 100 junk); the list keeps kMaxRecordsPerList and the
    // rest count as over the limit.
    EXPECT_EQ(load.overLimit, 103 - conservice::kMaxRecordsPerList);
    EXPECT_EQ(load.notDescriptors, 3);  // the FIFO, notes.txt, the foreign digest
    // The first three names are sorted before comparing, since their order follows the directory.
    std::vector<std::string> firstThree = WalkNames(*service, 1);
    firstThree.resize(3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ(firstThree, real);

    ASSERT_EQ(load.damaged, std::vector<std::string>{cut});
    ASSERT_EQ(load.damagedKeptAs.size(), 1u);
    // The cut file is renamed to <digest>.damaged-<suffix> with its bytes intact and is gone from
    // its digest name.
    EXPECT_EQ(load.damagedKeptAs[0].rfind(FileRoot() + "/" + cut + ".damaged-", 0), 0u);
    EXPECT_EQ(ReadFile(load.damagedKeptAs[0]), cutBytes);
    EXPECT_FALSE(FileExists(FileRoot() + "/" + cut));
}

TEST_F(CatalogueTest, DescriptorsAreRewrittenAtShutdownWithFreshFlags) {
    std::string digest;
    const std::string video = MakeVideo("v.mp4");
    ASSERT_EQ(service->AddFile(video, 1, &digest), Service::kAdded);
    // Byte 5 is the file flag, after the 4 leading bytes and the type byte; 1 while the video
    // exists.
    EXPECT_EQ(ReadFile(FileRoot() + "/" + digest)[5], 1);
    ::unlink(video.c_str());
    testutil::WriteFile(FileRoot() + "/image/" + digest + ".jpg", "jpeg");
    // Destroying the service is the shutdown that rewrites the descriptors.
    service.reset();
    const std::string bytes = ReadFile(FileRoot() + "/" + digest);
    EXPECT_EQ(bytes[5], 0);  // file gone
    EXPECT_EQ(bytes[6], 1);  // thumbnail there
    // No temporary files are left beside the descriptors.
    int entries = 0;
    DIR* dir = ::opendir(FileRoot().c_str());
    while (::readdir(dir)) ++entries;
    ::closedir(dir);
    EXPECT_EQ(entries, 4);  // ".", "..", "image" and the descriptor
}

TEST_F(CatalogueTest, NonAsciiPathsUseTheNarrowCodePage) {
    platform::SetNarrowCodePage("GBK");
    const std::string video = MakeVideo("旅行.mp4");
    // AddFile takes the narrow form, and the digest is taken over those narrow bytes.
    const auto narrow = platform::NativeToNarrow(video);
    ASSERT_TRUE(narrow);
    std::string digest;
    ASSERT_EQ(service->AddFile(*narrow, 1, &digest), Service::kAdded);
    EXPECT_EQ(digest, support::Md5Hex(*narrow));
    Service::FileInfo info;
    ASSERT_TRUE(service->NextFile(1, &info));
    EXPECT_EQ(info.name, "\xC2\xC3\xD0\xD0.mp4");  // GBK bytes of the name
    EXPECT_EQ(info.fileFlag, 1);                   // found through the native path
}

}  // namespace

namespace {

// Finds the item for a digest; the pointer points into `items` and must not outlive it.
const conservice::httpserver::FeedItem* FeedItemOf(
    const std::vector<conservice::httpserver::FeedItem>& items, const std::string& digest) {
    for (const auto& item : items)
        if (item.digest == digest) return &item;
    return nullptr;
}

// The library's facts live as long as the digest is listed: facts told too
// early or for a removed record never come back to a later record.
TEST_F(CatalogueTest, FeedItemsCarryFactsOfListedRecordsOnly) {
    conservice::MediaFacts facts;
    facts.seconds = 62;
    facts.width = 2160;
    facts.height = 1080;
    facts.size = 5000000000ULL;
    facts.layout.projection = support::VrProjection::Half;
    facts.layout.fieldOfView = 180;
    facts.layout.stereo = support::VrStereo::SideBySide;

    const std::string early = "/v/early.mp4";
    service->SetMediaFacts(support::Md5Hex(early), facts);  // not listed yet: ignored
    std::string a, b, c;
    ASSERT_EQ(service->AddFile("/v/caf\xE9.mp4", 1, &a), Service::kAdded);  // CP1252 "café"
    ASSERT_EQ(service->AddFile("/v/out.mp4", 2, &b), Service::kAdded);
    ASSERT_EQ(service->AddFile(early, 1, &c), Service::kAdded);
    service->SetMediaFacts(a, facts);

    // Items come list 1 in add order, then list 2: a, c, then b.
    auto items = service->FeedItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].digest, a);
    EXPECT_EQ(items[1].digest, c);
    EXPECT_EQ(items[2].digest, b);
    EXPECT_EQ(items[2].list, 2);
    EXPECT_EQ(items[0].title, "caf\xC3\xA9.mp4");  // UTF-8 for the JSON
    EXPECT_EQ(items[0].seconds, 62);
    EXPECT_EQ(items[0].size, 5000000000ULL);
    // The layout set on the facts is reported as "dome" and "sbs", with is3d true.
    EXPECT_EQ(items[0].screenType, "dome");
    EXPECT_EQ(items[0].stereoMode, "sbs");
    EXPECT_TRUE(items[0].is3d);
    // b never got facts and c's facts were set before it was listed, so both show the defaults.
    for (const std::string& bare : {b, c}) {
        const auto* item = FeedItemOf(items, bare);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->seconds, 0);
        EXPECT_EQ(item->screenType, "flat");
        EXPECT_EQ(item->stereoMode, "off");
    }

    service->RemoveFile(1, "/v/caf\xE9.mp4");
    EXPECT_EQ(FeedItemOf(service->FeedItems(), a), nullptr);
    // Re-adding the same path gives the same digest but none of the removed record's facts.
    ASSERT_EQ(service->AddFile("/v/caf\xE9.mp4", 1, &a), Service::kAdded);
    items = service->FeedItems();
    const auto* again = FeedItemOf(items, a);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->seconds, 0);
}

}  // namespace
