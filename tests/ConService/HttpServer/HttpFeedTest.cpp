/*
 * Drives a FeedServer on its fixed port with raw HTTP exchanges to check the feed routes under
 * /deovr and the player page under /play/. A suite-wide fixture creates a temp directory holding a
 * 5000-byte clip and a root with an image folder, and starts one server on that root. Before every
 * test it clears what the server has published, so each test publishes its own items through
 * Publish and uses the digest it returns in later URLs. The tests compare status codes, headers
 * and JSON bodies, parsed by Parse, against the published items.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "FeedServer.h"
#include "HttpClient.h"
#include "common/TestUtil.h"

namespace conservice::httpserver {
namespace {

using httptest::Connection;
using httptest::Exchange;
using httptest::FeedServer;
using httptest::Request;

constexpr int kPort = FeedServer::kPort;

// Parses text as JSON with jsoncpp. A parse failure is only a non-fatal expectation that shows the
// parser errors and the raw text, and the partly filled value is still returned, so the caller's
// own checks report what is missing.
Json::Value Parse(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors))
        << errors << "\n"
        << text;
    return value;
}

class HttpFeedTest : public ::testing::Test {
protected:
    // Runs once for the suite. The clip is written outside the server's root, so it is reachable
    // only through Publish. The image folder exists before Start is called, and a failing Start
    // aborts the setup.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testutil::TempDir>();
        testutil::WriteFile(*dir_ / "clip.mp4", std::string(5000, 'v'));
        server_ = std::make_unique<FeedServer>();
        std::filesystem::create_directories(*dir_ / "root/image");
        ASSERT_TRUE(server_->Start(*dir_ / "root"));
    }
    // The server is destroyed before the directory, so it stops before the tree it serves is
    // removed.
    static void TearDownTestSuite() {
        server_.reset();
        dir_.reset();
    }
    // Clear drops what earlier tests published, so list sizes and entry order below depend only on
    // the current test.
    void SetUp() override { server_->Clear(); }

    // The result of TempDir's / operator converts to std::string, which gives the path of the
    // shared 5000-byte clip.
    static std::string Clip() { return *dir_ / "clip.mp4"; }

    // Static, so one server and one set of files serve every test in the suite; they are released
    // in TearDownTestSuite.
    static std::unique_ptr<testutil::TempDir> dir_;
    static std::unique_ptr<FeedServer> server_;
};

std::unique_ptr<testutil::TempDir> HttpFeedTest::dir_;
std::unique_ptr<FeedServer> HttpFeedTest::server_;

TEST_F(HttpFeedTest, RoutesAnswerEachMethodAsDocumented) {
    FeedItem item;
    item.title = "clip.mp4";
    const std::string digest = server_->Publish(Clip(), item);
    // A digest-shaped name that is never published, to tell an unknown item (404) apart from an
    // unknown route.
    const std::string unknown(32, 'e');
    struct Case {
        const char* method;
        std::string target;
        int status;
        const char* type;   // Content-Type prefix; "" when not checked
        const char* allow;  // Allow header of a 405
    };
    // Each row is one request on a fresh connection. A valid digest with a trailing slash, an
    // extra segment or an encoded dot-dot must give 404, not the item. /deovr accepts GET, HEAD
    // and POST, while /play/ and the root accept only GET and HEAD, and each 405 must list exactly
    // those methods in Allow.
    const Case cases[] = {
        {"GET", "/deovr", 200, "application/json", ""},
        {"HEAD", "/deovr", 200, "application/json", ""},
        {"POST", "/deovr", 200, "application/json", ""},
        {"GET", "/deovr?page=2", 200, "application/json", ""},
        {"GET", "/deovr/" + digest, 200, "application/json", ""},
        {"POST", "/deovr/" + digest, 200, "application/json", ""},
        {"GET", "/deovr/" + unknown, 404, "", ""},
        {"POST", "/deovr/" + unknown, 404, "", ""},
        {"GET", "/deovr/", 404, "", ""},
        {"GET", "/deovr/" + digest + "/", 404, "", ""},
        {"GET", "/deovr/" + digest + "/x", 404, "", ""},
        {"GET", "/deovr/..%2f" + digest, 404, "", ""},
        {"GET", "/deovr/%2e%2e", 404, "", ""},
        {"PUT", "/deovr", 405, "", "GET, HEAD, POST"},
        {"DELETE", "/deovr/" + digest, 405, "", "GET, HEAD, POST"},
        {"GET", "/play/", 200, "text/html", ""},
        {"HEAD", "/play/", 200, "text/html", ""},
        {"GET", "/play/app.js", 200, "text/javascript", ""},
        {"GET", "/play/app.css", 200, "text/css", ""},
        {"GET", "/play/library.json", 200, "application/json", ""},
        {"GET", "/play", 301, "", ""},
        {"GET", "/play/index.html", 404, "", ""},
        {"GET", "/play/app.js/", 404, "", ""},
        {"GET", "/play/%2e%2e/" + digest, 404, "", ""},
        {"POST", "/play/", 405, "", "GET, HEAD"},
        {"POST", "/", 405, "", "GET, HEAD"},
        {"POST", "/" + digest, 405, "", "GET, HEAD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        // POST gets an explicit Content-Length: 0, so the request is framed as having no body; the
        // other methods send no extra header.
        const auto r = Exchange(kPort, c.method, c.target,
                                std::string(c.method) == "POST" ? "Content-Length: 0\r\n" : "");
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, c.status);
        if (*c.type) {
            // rfind with position 0 is a prefix test: it accepts a Content-Type such as
            // "text/html; charset=utf-8" for the expected "text/html".
            EXPECT_EQ(r->Header("content-type").rfind(c.type, 0), 0u) << r->Header("content-type");
        }
        if (*c.allow) {
            EXPECT_EQ(r->Header("allow"), c.allow);
        }
        // The only 301 in the table is /play without its slash, and it must point at /play/.
        if (c.status == 301) {
            EXPECT_EQ(r->Header("location"), "/play/");
        }
    }

    // HEAD describes the body GET sends.
    for (const char* target : {"/deovr", "/play/", "/play/app.js"}) {
        // GET and HEAD use separate connections. The HEAD Content-Length, as decimal text, must
        // equal the byte count of the body that GET actually returned.
        const auto get = Exchange(kPort, "GET", target);
        const auto head = Exchange(kPort, "HEAD", target);
        ASSERT_TRUE(get && head) << target;
        EXPECT_EQ(head->Header("content-length"), std::to_string(get->body.size())) << target;
        EXPECT_TRUE(head->body.empty()) << target;
    }
}

// The limit is 4096 bytes. Three connections cover a body exactly at the limit, a body announced
// as one byte over it, and a chunked body whose size only shows while it is being read.
TEST_F(HttpFeedTest, PostBodiesOverFourKibibytesAreRefused) {
    const std::string body(4096, 'b');
    {
        // A body at the limit is read and dropped, and the connection serves on.
        Connection connection(kPort);
        ASSERT_TRUE(connection.Send(Request("POST", "/deovr", "Content-Length: 4096\r\n") + body));
        const auto first = connection.Read();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->status, 200);
        ASSERT_TRUE(connection.Send(Request("GET", "/deovr")));
        const auto second = connection.Read();
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->status, 200);
        // Equal bodies show two things: the POST was answered with the same feed a GET returns,
        // and the dropped 4096 bytes did not shift the parsing of the next request.
        EXPECT_EQ(second->body, first->body);
    }
    {
        // Announced too large: refused before the body is read.
        Connection connection(kPort);
        // Only the head is sent. The 413 must come from the Content-Length value alone, and the
        // peer must then close within five seconds instead of waiting for the 4097 announced
        // bytes.
        ASSERT_TRUE(connection.Send(Request("POST", "/deovr", "Content-Length: 4097\r\n")));
        const auto r = connection.Read();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 413);
        EXPECT_TRUE(connection.ClosedByPeerWithin(std::chrono::seconds(5)));
    }
    {
        // Chunked, so unannounced: cut off once it passes the limit (the
        // server can no longer answer in the middle of a body).
        Connection connection(kPort);
        // Chunk sizes are hex: 0x1000 is 4096 bytes and 0x10 is 16, so the total reaches 4112,
        // past the limit. No terminating zero-size chunk is sent.
        ASSERT_TRUE(connection.Send(Request("POST", "/deovr", "Transfer-Encoding: chunked\r\n") +
                                    "1000\r\n" + body + "\r\n" + "10\r\n0123456789abcdef\r\n"));
        std::string rest;
        // ReadToClose gathers everything up to the peer's close. The test needs both the close and
        // the absence of any 200 status in what arrived.
        EXPECT_TRUE(connection.ReadToClose(&rest));
        EXPECT_EQ(rest.find("200 OK"), std::string::npos) << rest;
    }
}

// Publishes three items whose titles hold markup, quotes, backslashes and CJK text. It reads them
// back through the feed, the detail route and the page listing, and each title must arrive
// unchanged as a JSON string value.
TEST_F(HttpFeedTest, FeedCarriesNamesAsDataAndUrlsOfTheServiceAddress) {
    const std::string hostile[] = {
        "<script>alert(1)</script>.mp4",
        "say \"hi\" \\ back'.mp4",
        "中文 视频 180_SBS.mp4",
    };
    std::string digests[3];
    for (int i = 0; i < 3; ++i) {
        FeedItem item;
        // The first two items go to list 1 and the third to list 2. Below, list 1 appears as
        // "Source videos" and list 2 as "Converted videos".
        item.list = i == 2 ? 2 : 1;
        item.title = hostile[i];
        item.seconds = 62;
        item.width = 2160;
        item.height = 1080;
        // A size above 2^32 checks that the size survives as a 64-bit value; it is read back with
        // asUInt64.
        item.size = 123456789012ULL;
        if (i == 2) {
            item.screenType = "dome";
            item.stereoMode = "sbs";
            item.is3d = true;
        }
        digests[i] = server_->Publish(Clip(), item);
    }

    // Whatever Host a client names, the URLs name the service's address.
    Connection connection(kPort);
    // Written by hand so that the Host header can carry markup and a port. The body must not echo
    // it, because every URL must start with FeedServer::Base().
    ASSERT_TRUE(connection.Send("GET /deovr HTTP/1.1\r\nHost: <b>evil</b>:1\r\n\r\n"));
    const auto r = connection.Read();
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->status, 200);
    EXPECT_EQ(r->body.find("evil"), std::string::npos);
    EXPECT_EQ(r->Header("x-content-type-options"), "nosniff");

    const Json::Value feed = Parse(r->body);
    ASSERT_EQ(feed["scenes"].size(), 2u);
    EXPECT_EQ(feed["scenes"][0]["name"].asString(), "Source videos");
    EXPECT_EQ(feed["scenes"][1]["name"].asString(), "Converted videos");
    ASSERT_EQ(feed["scenes"][0]["list"].size(), 2u);
    ASSERT_EQ(feed["scenes"][1]["list"].size(), 1u);
    const std::string base = FeedServer::Base();
    // Within a list, entries come in publishing order, so entries[i] matches hostile[i] and
    // digests[i].
    const Json::Value* entries[] = {&feed["scenes"][0]["list"][0], &feed["scenes"][0]["list"][1],
                                    &feed["scenes"][1]["list"][0]};
    for (int i = 0; i < 3; ++i) {
        const Json::Value& e = *entries[i];
        EXPECT_EQ(e["title"].asString(), hostile[i]);
        EXPECT_EQ(e["videoLength"].asInt(), 62);
        // The thumbnail is image/<digest>.jpg and video_url is the detail route, both absolute on
        // Base().
        EXPECT_EQ(e["thumbnailUrl"].asString(), base + "/image/" + digests[i] + ".jpg");
        EXPECT_EQ(e["video_url"].asString(), base + "/deovr/" + digests[i]);
    }

    const auto detail = Exchange(kPort, "GET", "/deovr/" + digests[2]);
    ASSERT_TRUE(detail.has_value());
    const Json::Value d = Parse(detail->body);
    EXPECT_EQ(d["title"].asString(), hostile[2]);
    EXPECT_TRUE(d["id"].isIntegral());
    EXPECT_TRUE(d["is3d"].asBool());
    EXPECT_EQ(d["screenType"].asString(), "dome");
    EXPECT_EQ(d["stereoMode"].asString(), "sbs");
    // The detail JSON nests the file under encodings[0].videoSources[0]. Resolution equals the
    // height here: 1080 for 2160x1080.
    const Json::Value& source = d["encodings"][0]["videoSources"][0];
    EXPECT_EQ(source["width"].asInt(), 2160);
    EXPECT_EQ(source["height"].asInt(), 1080);
    EXPECT_EQ(source["resolution"].asInt(), 1080);
    EXPECT_EQ(source["size"].asUInt64(), 123456789012ULL);
    // The source URL is the bare digest on the root, and fetching it returns the published clip
    // itself, 5000 bytes.
    EXPECT_EQ(source["url"].asString(), base + "/" + digests[2]);
    // The URL it gives serves the video.
    const auto video = Exchange(kPort, "GET", "/" + digests[2]);
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(video->status, 200);
    EXPECT_EQ(video->body.size(), 5000u);

    // The page's own listing: the same names, paths on the page's origin.
    const auto page = Exchange(kPort, "GET", "/play/library.json");
    ASSERT_TRUE(page.has_value());
    // Unlike the feed, the page listing holds root-relative paths with no scheme or host, so the
    // page can fetch them from its own origin.
    const Json::Value lists = Parse(page->body)["lists"];
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0]["items"][0]["title"].asString(), hostile[0]);
    EXPECT_EQ(lists[0]["items"][1]["video"].asString(), "/" + digests[1]);
    EXPECT_EQ(lists[1]["items"][0]["thumbnail"].asString(), "/image/" + digests[2] + ".jpg");
}

// The page and both of its assets must send a Content-Security-Policy that denies by default,
// allows scripts only from 'self' and has no unsafe-* keyword. Their bodies must contain no
// absolute http(s) URL and no innerHTML.
TEST_F(HttpFeedTest, PageLoadsOnlyItsOwnFilesUnderItsPolicy) {
    for (const char* target : {"/play/", "/play/app.js", "/play/app.css"}) {
        SCOPED_TRACE(target);
        const auto r = Exchange(kPort, "GET", target);
        ASSERT_TRUE(r.has_value());
        const std::string policy = r->Header("content-security-policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
        EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
        // No third-party resources, no inline script or markup from data.
        EXPECT_EQ(r->body.find("http://"), std::string::npos);
        EXPECT_EQ(r->body.find("https://"), std::string::npos);
        EXPECT_EQ(r->body.find("innerHTML"), std::string::npos);
    }
    const auto html = Exchange(kPort, "GET", "/play/");
    ASSERT_TRUE(html.has_value());
    // The HTML must load its script from /play/app.js. It must not contain an attribute-less
    // <script> tag, which is the form that carries inline code.
    EXPECT_NE(html->body.find("<script src=\"/play/app.js\""), std::string::npos);
    EXPECT_EQ(html->body.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace conservice::httpserver
