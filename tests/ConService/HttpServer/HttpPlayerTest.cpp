/*
 * Runs players written elsewhere against a real FeedServer. A Python script validates the /deovr
 * feed against a JSON schema and prints its video URLs, mpv plays each URL starting after a seek,
 * and a second script drives Chromium on the /play/ page. Suite setup exits the process with code
 * 77 when chromium, mpv or the jsonschema module is missing. Otherwise it makes two six-second
 * clips, publishes three items (one under a markup title) and extracts a thumbnail with ffmpeg.
 * Shell commands are assembled with Quote and run through RunCommand, and the tests parse their
 * output.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FeedServer.h"
#include "common/TestUtil.h"

// Players nobody here wrote, against the real server: the feed validated
// against its schema, mpv playing the URLs it gives, Chromium playing from
// the browser page.

namespace conservice::httpserver {
namespace {

using httptest::FeedServer;

// Wraps text in single quotes for a POSIX shell. Each embedded quote becomes '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Path of a helper file in the directory that ZORVIK_PLAYER_SCRIPTS names.
std::string Script(const char* name) { return std::string(ZORVIK_PLAYER_SCRIPTS) + "/" + name; }

// A name that would become an element if the page ever treated names as markup.
const std::string kHostileTitle =
    "<img id=\"injected\" src=\"x\"> 「中文」 \"quoted\" & <script>.mp4";

class HttpPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Missing players mean the test did not run: the skip code, not a pass.
        for (const char* check :
             {"command -v chromium", "command -v mpv", "python3 -c 'import jsonschema'"}) {
            if (testutil::RunCommand(check) != 0) {
                std::fprintf(stderr, "SKIPPED: needs chromium, mpv and python3-jsonschema (%s)\n",
                             check);
                // _Exit ends the process immediately, without destructors or atexit handlers, so
                // none of the tests in the binary run.
                std::_Exit(77);
            }
        }
        dir_ = std::make_unique<testutil::TempDir>();
        const std::string root = *dir_ / "root";
        std::filesystem::create_directories(root + "/image");
        const std::string flat = *dir_ / "flat clip.mp4";
        const std::string vr = *dir_ / "beach_180_sbs.mp4";
        // Both clips last 6 seconds, which the duration checks below rely on.
        ASSERT_TRUE(testutil::MakeClip(flat, 6, 320, 240, true));
        ASSERT_TRUE(testutil::MakeClip(vr, 6, 640, 320, false));

        server_ = std::make_unique<FeedServer>();
        ASSERT_TRUE(server_->Start(root));
        FeedItem item;
        item.seconds = 6;
        item.width = 320;
        item.height = 240;
        item.size = std::filesystem::file_size(flat);
        item.title = "flat clip.mp4";
        // One item object is reused, so each Publish inherits every field set before it. The
        // markup title repeats the flat clip's facts in list 1, and only the first digest is kept
        // because only that entry gets a thumbnail.
        const std::string digest = server_->Publish(flat, item);
        item.title = kHostileTitle;
        server_->Publish(flat, item);
        // The VR entry overrides list, size, dimensions and layout fields on top of the inherited
        // ones.
        item.list = 2;
        item.title = "beach_180_sbs.mp4";
        item.width = 640;
        item.height = 320;
        item.size = std::filesystem::file_size(vr);
        item.screenType = "dome";
        item.stereoMode = "sbs";
        item.is3d = true;
        server_->Publish(vr, item);
        // Takes one frame of the flat clip as image/<digest>.jpg under the root, with both paths
        // shell-quoted.
        ASSERT_EQ(testutil::RunCommand("ffmpeg -nostdin -loglevel error -y -i " + Quote(flat) +
                                       " -frames:v 1 " + Quote(root + "/image/" + digest + ".jpg")),
                  0);
    }
    static void TearDownTestSuite() {
        server_.reset();
        dir_.reset();
    }

    static std::unique_ptr<testutil::TempDir> dir_;
    static std::unique_ptr<FeedServer> server_;
};

std::unique_ptr<testutil::TempDir> HttpPlayerTest::dir_;
std::unique_ptr<FeedServer> HttpPlayerTest::server_;

// Splits text into its non-empty lines, so a trailing newline adds no entry.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The video URLs of the feed, read the way a headset player reads them.
std::vector<std::string> FeedVideoUrls(std::string* output) {
    // The script prints one URL per line. A nonzero exit yields an empty list, and the caller's
    // size check then reports the captured output.
    const int rc =
        testutil::RunCommand("python3 " + Quote(Script("validate_feed.py")) + " " +
                                 Quote(Script("deovr.schema.json")) + " " + FeedServer::Base(),
                             output);
    return rc == 0 ? Lines(*output) : std::vector<std::string>{};
}

TEST_F(HttpPlayerTest, FeedValidatesAgainstTheSchema) {
    std::string output;
    const auto urls = FeedVideoUrls(&output);
    // Three URLs, one for each published item.
    ASSERT_EQ(urls.size(), 3u) << output;
}

TEST_F(HttpPlayerTest, MpvPlaysEveryFeedUrlWithASeek) {
    std::string output;
    const auto urls = FeedVideoUrls(&output);
    ASSERT_EQ(urls.size(), 3u) << output;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // Starts 2 s in (a ranged request), plays two seconds, reports where
        // it was at the end.
        std::string played;
        // --start=2 makes mpv begin two seconds in, which needs a ranged request. The playing
        // message prints the start position and total duration, and timeout caps each run at 60
        // seconds.
        const int rc = testutil::RunCommand(
            "timeout 60 mpv --no-config --vo=null --ao=null --start=2 --length=2 "
            "--term-playing-msg='START=${=time-pos} DURATION=${=duration}' "
            "--msg-level=all=info --term-status-msg= " +
                url,
            &played);
        EXPECT_EQ(rc, 0) << played;
        // Each clip must start at 2.0, report its full 6-second duration and finish at end of
        // file.
        EXPECT_NE(played.find("START=2.0"), std::string::npos) << played;
        EXPECT_NE(played.find("DURATION=6"), std::string::npos) << played;
        EXPECT_NE(played.find("(End of file)"), std::string::npos) << played;
    }
}

TEST_F(HttpPlayerTest, ChromiumPlaysAndSeeksFromThePage) {
    struct Case {
        std::string title;
        double seek;
    };
    // Both seek targets fall inside the six-second clips.
    const Case cases[] = {{"flat clip.mp4", 3.5}, {"beach_180_sbs.mp4", 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string output;
        const int rc =
            testutil::RunCommand("python3 " + Quote(Script("play_page.py")) + " chromium " +
                                     Quote(FeedServer::Base() + "/play/") + " " + Quote(c.title) +
                                     " " + std::to_string(c.seek) + " 2>&1",
                                 &output);
        ASSERT_EQ(rc, 0) << output;
        Json::Value page;
        // The last non-empty line of the script's output, with stderr merged in, is parsed as the
        // JSON summary of the page.
        std::istringstream in(Lines(output).back());
        std::string errors;
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &page, &errors)) << output;
        EXPECT_EQ(page["error"].asInt(), 0);
        // A readyState of 3 or more means the media element has data at the current position.
        EXPECT_GE(page["readyState"].asInt(), 3);
        EXPECT_NEAR(page["currentTime"].asDouble(), c.seek, 0.1);
        EXPECT_NEAR(page["duration"].asDouble(), 6.0, 0.2);

        // Names came out as text, in list order, with their layouts.
        ASSERT_EQ(page["titles"].size(), 3u) << output;
        EXPECT_EQ(page["titles"][1].asString(), kHostileTitle);
        // kHostileTitle contains an img with id "injected". The title must be shown as the literal
        // string, and the injected count must be zero.
        EXPECT_EQ(page["injected"].asInt(), 0);
        // Each facts string summarises one item: the first must show 0:06 and flat, and the third
        // the VR 180° SBS layout of the dome/sbs item.
        EXPECT_NE(page["facts"][0].asString().find("0:06 · flat"), std::string::npos) << output;
        EXPECT_NE(page["facts"][2].asString().find("VR 180° SBS"), std::string::npos) << output;
        // Two headings, one per list, and the now-playing text must name the chosen title.
        EXPECT_EQ(page["headings"].size(), 2u);
        EXPECT_NE(page["now"].asString().find(c.title), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace conservice::httpserver
