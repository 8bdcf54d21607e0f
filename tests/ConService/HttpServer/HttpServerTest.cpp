#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ConService/Format/DescriptorFile.h"
#include "ConService/HttpServer/HttpServer.h"
#include "HttpClient.h"
#include "common/TestUtil.h"
#include "platform/CodePage.h"

namespace conservice::httpserver {
namespace {

using httptest::Connection;
using httptest::Exchange;
using httptest::Request;
using httptest::Response;

constexpr int kPort = 11717;
// curl and ffprobe need full URLs, while Exchange and Connection take only the port.
const std::string kBase = "http://127.0.0.1:" + std::to_string(kPort);

// Bytes whose every offset is recognisable in a failure message.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (7*i + i/251) mod 256, so neighbouring bytes differ and the i/251 term shifts the
    // sequence on each pass. Byte 1 is 7, and byte 251 is (1757 + 1) & 0xFF = 222.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class HttpServerTest : public ::testing::Test {
protected:
    // The 2-second, 160x120 clip made here is shared by every test. The server object is created
    // here, but it is started in SetUp.
    static void SetUpTestSuite() {
        dir_ = new testutil::TempDir();
        clip_ = *dir_ / "clip one.mp4";
        ASSERT_TRUE(testutil::MakeClip(clip_, 2, 160, 120, true));
        server_ = new HttpServer();
    }
    // The server is deleted before the temp directory that holds file_root and the clip.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }

    // One server for the suite; file_root and the catalogue are emptied for
    // every test, as the server reads both at each request.
    void SetUp() override {
        // The same path is removed and recreated each time, so the root the server was started
        // with stays valid. Start runs only when the server is not running, for example after
        // StartFailsWhenThePortIsTaken stopped it.
        root_ = *dir_ / "file_root";
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "/image");
        {
            std::lock_guard<std::mutex> lock(catalogueMutex_);
            catalogue_.clear();
        }
        if (!server_->Running()) {
            ASSERT_TRUE(server_->Start("127.0.0.1", kPort, root_, Lookup));
        }
    }

    // The catalogue as the service hands it to the server.
    static std::optional<std::string> Lookup(const std::string& digest) {
        // The path is copied out under the lock, and a digest that is not listed gives nullopt.
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        const auto it = catalogue_.find(digest);
        if (it == catalogue_.end()) return std::nullopt;
        return it->second;
    }

    // Lists a record for `narrowPath`, writes its descriptor file as the
    // service does and returns its digest.
    std::string Publish(const std::string& narrowPath) {
        // %032x pads the counter to 32 lowercase hex digits, so a test's first Publish gives 31
        // zeros and a 1. published_ belongs to the fixture instance, so numbering restarts with
        // each test, matching the emptied catalogue.
        char digest[40];
        std::snprintf(digest, sizeof digest, "%032x", ++published_);
        DescriptorRecord record;
        record.type = 1;
        record.fileFlag = 1;
        // When there is no slash, rfind returns npos, and npos + 1 wraps to 0, so the whole string
        // becomes the name.
        record.name = narrowPath.substr(narrowPath.rfind('/') + 1);
        record.digest = digest;
        record.path = narrowPath;
        // The descriptor is written to disk before the catalogue entry exists, and the entry is
        // added under the lock.
        testutil::WriteFile(root_ + "/" + digest, EncodeDescriptor(record));
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        catalogue_[digest] = narrowPath;
        return digest;
    }

    // A plain target file outside file_root, published through a descriptor.
    std::string PublishBytes(const std::string& name, const std::string& bytes) {
        const std::string path = *dir_ / name;
        testutil::WriteFile(path, bytes);
        return Publish(path);
    }

    // -sS keeps curl quiet but still prints errors, and --max-time bounds each call at 20 seconds.
    // The exit code goes to *status when a pointer is given, and stdout is returned.
    static std::string Curl(const std::string& args, int* status = nullptr) {
        std::string out;
        const int rc = testutil::RunCommand("curl -sS --max-time 20 " + args, &out);
        if (status) *status = rc;
        return out;
    }

    // Static because Lookup is a static function handed to Start; the mutex guards catalogue_
    // between test code and the server's calls to Lookup.
    static std::mutex catalogueMutex_;
    static std::map<std::string, std::string> catalogue_;
    static testutil::TempDir* dir_;
    static std::string clip_;
    static HttpServer* server_;
    std::string root_;
    unsigned published_ = 0;
};

std::mutex HttpServerTest::catalogueMutex_;
std::map<std::string, std::string> HttpServerTest::catalogue_;
testutil::TempDir* HttpServerTest::dir_ = nullptr;
std::string HttpServerTest::clip_;
HttpServer* HttpServerTest::server_ = nullptr;

// Fetches the clip by digest with curl and with raw GET and HEAD. The body must be the clip's
// bytes, typed video/mp4. HEAD must carry the same entity headers as GET with an empty body, and
// ffprobe reading the URL must measure about 2 seconds.
TEST_F(HttpServerTest, ServesThePublishedVideoInPlaceOfItsDescriptor) {
    const std::string digest = Publish(clip_);
    const std::string clipBytes = testutil::ReadFile(clip_);
    const std::string got = *dir_ / "got.mp4";

    int rc = 0;
    const std::string type =
        Curl("-o '" + got + "' -w '%{content_type}' " + kBase + "/" + digest, &rc);
    ASSERT_EQ(rc, 0) << type;
    EXPECT_EQ(type, "video/mp4");
    EXPECT_EQ(testutil::ReadFile(got), clipBytes);

    const auto get = Exchange(kPort, "GET", "/" + digest);
    const auto head = Exchange(kPort, "HEAD", "/" + digest);
    ASSERT_TRUE(get && head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->Header("content-length"), std::to_string(clipBytes.size()));
    EXPECT_EQ(head->Header("accept-ranges"), "bytes");
    EXPECT_FALSE(head->Header("etag").empty());
    EXPECT_FALSE(head->Header("last-modified").empty());
    for (const char* name : {"content-type", "content-length", "etag", "last-modified"}) {
        EXPECT_EQ(head->Header(name), get->Header(name)) << name;
    }
    EXPECT_TRUE(head->body.empty());

    std::string probe;
    ASSERT_EQ(testutil::RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                       kBase + "/" + digest,
                                   &probe),
              0)
        << probe;
    // ffprobe prints the duration alone on a line, and stod reads the number, ignoring the newline
    // after it.
    EXPECT_NEAR(std::stod(probe), 2.0, 0.2);
}

// One Range value with the expected status, the Content-Range text (empty when none is expected)
// and the expected body slice as first offset and length.
struct RangeCase {
    const char* range;
    int status;
    const char* contentRange;
    std::size_t first;
    std::size_t length;
};

TEST_F(HttpServerTest, AnswersRangesWithCorrectFraming) {
    const std::string bytes = Pattern(10000);
    const std::string digest = PublishBytes("plain.mp4", bytes);
    const RangeCase cases[] = {
        {"bytes=1000-", 206, "bytes 1000-9999/10000", 1000, 9000},
        {"bytes=0-0", 206, "bytes 0-0/10000", 0, 1},
        {"bytes=-500", 206, "bytes 9500-9999/10000", 9500, 500},
        {"bytes=-20000", 206, "bytes 0-9999/10000", 0, 10000},
        {"bytes=9990-20000", 206, "bytes 9990-9999/10000", 9990, 10},
        {"bytes=10000-", 416, "bytes */10000", 0, 0},
        {"bytes=20000-30000", 416, "bytes */10000", 0, 0},
        {"bytes=0-1,5-6", 200, "", 0, 10000},
        {"bytes=oops", 200, "", 0, 10000},
    };
    // All on one connection: a wrong Content-Length would desynchronise the
    // next answer.
    Connection connection(kPort);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        ASSERT_TRUE(connection.Send(
            Request("GET", "/" + digest, std::string("Range: ") + c.range + "\r\n")));
        const auto r = connection.Read();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->Header("content-range"), c.contentRange);
        // Bodies and types are compared only for 200 and 206; 416 answers carry no part of the
        // file.
        if (c.status != 416) {
            EXPECT_EQ(r->body, bytes.substr(c.first, c.length));
            EXPECT_EQ(r->Header("content-type"), "video/mp4");
        }
    }

    // curl checks the framing of a range running past the end by itself.
    int rc = 0;
    // -r 9990-20000 must report status 206 and exactly 10 downloaded bytes.
    const std::string out = Curl(
        "-o /dev/null -r 9990-20000 -w '%{http_code} %{size_download}' " + kBase + "/" + digest,
        &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "206 10");
}

// ETag and Last-Modified from a first GET are sent back. A match in If-None-Match or
// If-Modified-Since must give 304, and a different tag must give the full body. If-Range with the
// current tag lets the range through, while a stale tag turns it into the whole file.
TEST_F(HttpServerTest, ConditionalRequestsAndIfRange) {
    const std::string bytes = Pattern(5000);
    const std::string digest = PublishBytes("cond.mp4", bytes);
    const auto first = Exchange(kPort, "GET", "/" + digest);
    ASSERT_TRUE(first.has_value());
    const std::string etag = first->Header("etag");
    const std::string date = first->Header("last-modified");

    const auto byTag = Exchange(kPort, "GET", "/" + digest, "If-None-Match: " + etag + "\r\n");
    const auto byDate = Exchange(kPort, "GET", "/" + digest, "If-Modified-Since: " + date + "\r\n");
    const auto otherTag = Exchange(kPort, "GET", "/" + digest, "If-None-Match: \"other\"\r\n");
    ASSERT_TRUE(byTag && byDate && otherTag);
    EXPECT_EQ(byTag->status, 304);
    EXPECT_EQ(byTag->Header("etag"), etag);
    EXPECT_EQ(byDate->status, 304);
    EXPECT_EQ(otherTag->status, 200);
    EXPECT_EQ(otherTag->body, bytes);

    const auto sameRange =
        Exchange(kPort, "GET", "/" + digest, "Range: bytes=100-199\r\nIf-Range: " + etag + "\r\n");
    const auto staleRange =
        Exchange(kPort, "GET", "/" + digest, "Range: bytes=100-199\r\nIf-Range: \"stale\"\r\n");
    ASSERT_TRUE(sameRange && staleRange);
    EXPECT_EQ(sameRange->status, 206);
    EXPECT_EQ(sameRange->body, bytes.substr(100, 100));
    EXPECT_EQ(staleRange->status, 200);
    EXPECT_EQ(staleRange->body, bytes);

    // Rewriting the target changes its validators.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // After the pause above, the rewrite changes both size (5001 bytes) and modification time. The
    // old ETag must then fail to match, and the new content comes back whole.
    testutil::WriteFile(*dir_ / "cond.mp4", Pattern(5001));
    const auto changed = Exchange(kPort, "GET", "/" + digest, "If-None-Match: " + etag + "\r\n");
    ASSERT_TRUE(changed.has_value());
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body.size(), 5001u);
}

TEST_F(HttpServerTest, EmptyFileHasNoSatisfiableRange) {
    const std::string digest = PublishBytes("empty.mp4", "");
    const auto whole = Exchange(kPort, "GET", "/" + digest);
    const auto ranged = Exchange(kPort, "GET", "/" + digest, "Range: bytes=0-\r\n");
    ASSERT_TRUE(whole && ranged);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->Header("content-length"), "0");
    EXPECT_EQ(ranged->status, 416);
    EXPECT_EQ(ranged->Header("content-range"), "bytes */0");
}

// Only what the catalogue lists is served, from the path its record names:
// files planted in file_root (a descriptor naming a system file, a plain
// file, a thumbnail of no record) are not found.
TEST_F(HttpServerTest, TheCatalogueIsTheAllowList) {
    const std::string video = "the real video";
    const std::string digest = PublishBytes("real.mp4", video);
    const std::string thumb = "\xFF\xD8\xFF\xE0 not really a jpeg";
    testutil::WriteFile(root_ + "/image/" + digest + ".jpg", thumb);

    // A digest-shaped name with no catalogue entry. Its descriptor points at /etc/passwd and it
    // has a thumbnail on disk, yet both must give 404.
    const std::string planted(32, 'e');
    testutil::WriteFile(root_ + "/" + planted,
                        EncodeDescriptor({1, 1, 0, "passwd", planted, "/etc/passwd"}));
    testutil::WriteFile(root_ + "/image/" + planted + ".jpg", thumb);
    testutil::WriteFile(root_ + "/notes", "plain bytes, no magic");
    testutil::WriteFile(root_ + "/image/notes.jpg", thumb);

    // Three listed records that cannot be served must also give 404: one whose target was deleted,
    // one with a relative path and one naming a directory.
    const std::string gone = PublishBytes("gone.mp4", "soon deleted");
    std::filesystem::remove(*dir_ / "gone.mp4");
    const std::string relative = Publish("relative/clip.mp4");
    std::filesystem::create_directories(*dir_ / "folder.mp4");
    const std::string folder = Publish(*dir_ / "folder.mp4");
    // A record's descriptor on disk rewritten to name another file: the
    // record, not the disk, says what is served.
    const std::string swapped = PublishBytes("swapped.mp4", "listed bytes");
    testutil::WriteFile(root_ + "/" + swapped,
                        EncodeDescriptor({1, 1, 0, "passwd", swapped, "/etc/passwd"}));

    const auto real = Exchange(kPort, "GET", "/" + digest);
    const auto image = Exchange(kPort, "GET", "/image/" + digest + ".jpg");
    const auto listed = Exchange(kPort, "GET", "/" + swapped);
    ASSERT_TRUE(real && image && listed);
    EXPECT_EQ(real->status, 200);
    EXPECT_EQ(real->body, video);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->Header("content-type"), "image/jpeg");
    EXPECT_EQ(image->body, thumb);
    EXPECT_EQ(listed->body, "listed bytes");

    // Also covered are trailing-slash forms of valid items and a name never written. No answer may
    // contain "root:", the start of /etc/passwd.
    for (const std::string& target :
         {"/" + planted, "/image/" + planted + ".jpg", std::string("/notes"),
          std::string("/image/notes.jpg"), "/" + gone, "/" + relative, "/" + folder,
          "/image/" + digest + ".jpg/", "/" + digest + "/", std::string("/nothing")}) {
        const auto r = Exchange(kPort, "GET", target);
        ASSERT_TRUE(r.has_value()) << target;
        EXPECT_EQ(r->status, 404) << target;
        EXPECT_EQ(r->body.find("root:"), std::string::npos) << target;
    }
}

TEST_F(HttpServerTest, DescriptorPathInTheNarrowCodePage) {
    const std::string utf8Name =
        "\xE4\xB8\xAD\xE6\x96\x87\xE8\xA7\x86\xE9\xA2\x91.mp4";  // 中文视频
    // The name is 中文视频.mp4 in UTF-8. The file exists under that native name, while the descriptor
    // stores its GBK form.
    const std::string native = *dir_ / utf8Name;
    testutil::WriteFile(native, "chinese bytes");
    platform::SetNarrowCodePage("GBK");
    const auto narrow = platform::NativeToNarrow(native);
    ASSERT_TRUE(narrow.has_value());
    // The narrow form must differ from the native bytes, or the test would not exercise a
    // non-UTF-8 descriptor path.
    ASSERT_NE(*narrow, native);
    const std::string digest = Publish(*narrow);
    const auto r = Exchange(kPort, "GET", "/" + digest);
    // The code page is reset before the checks on the response, so their failures cannot leave GBK
    // set for later tests.
    platform::SetNarrowCodePage("");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "chinese bytes");
    EXPECT_EQ(r->Header("content-type"), "video/mp4");
}

// /image without its slash must redirect to /image/. Listings are UTF-8 HTML that link to entries,
// and they leave dot-files out of the list.
TEST_F(HttpServerTest, FoldersRedirectAndList) {
    const std::string digest = Publish(clip_);
    testutil::WriteFile(root_ + "/.tmp-half-written", "x");
    testutil::WriteFile(root_ + "/image/a<b>&\".jpg", "x");

    const auto redirect = Exchange(kPort, "GET", "/image");
    ASSERT_TRUE(redirect.has_value());
    EXPECT_EQ(redirect->status, 301);
    EXPECT_EQ(redirect->Header("location"), "/image/");

    const auto root = Exchange(kPort, "GET", "/");
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->status, 200);
    EXPECT_EQ(root->Header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(root->body.find(">" + digest + "<"), std::string::npos) << root->body;
    EXPECT_NE(root->body.find("href=\"image/\""), std::string::npos) << root->body;
    EXPECT_EQ(root->body.find(".tmp-half-written"), std::string::npos);

    const auto image = Exchange(kPort, "GET", "/image/");
    ASSERT_TRUE(image.has_value());
    // a<b>&".jpg must appear percent-escaped in the href (a%3Cb%3E%26%22.jpg) and entity-escaped
    // in the text (a&lt;b&gt;&amp;&quot;.jpg).
    EXPECT_NE(image->body.find("href=\"a%3Cb%3E%26%22.jpg\">a&lt;b&gt;&amp;&quot;.jpg<"),
              std::string::npos)
        << image->body;

    const auto hidden = Exchange(kPort, "GET", "/.tmp-half-written");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->status, 404);
}

TEST_F(HttpServerTest, NothingOutsideFileRootIsReachable) {
    const std::string secret = "outside secret";
    testutil::WriteFile(*dir_ / "secret", secret);
    std::filesystem::create_directories(*dir_ / "outdir");
    testutil::WriteFile(*dir_ / "outdir/secret", secret);
    // Symlinks inside file_root point at a file and a directory outside it.
    std::filesystem::create_symlink(*dir_ / "secret", root_ + "/link");
    std::filesystem::create_symlink(*dir_ / "outdir", root_ + "/image/linkdir");
    // From file_root/image, ../../secret resolves to the secret file in the temp directory.
    std::filesystem::create_symlink("../../secret", root_ + "/image/rel");
    testutil::WriteFile(root_ + "/a", secret);     // what "/a%00.jpg" would cut down to
    testutil::WriteFile(root_ + "/clip", secret);  // what "/clip." would be trimmed to

    // Each target tries to leave or reshape the path with raw or encoded dot-dot, a leading //,
    // NUL, a trailing dot, backslashes, symlinks or dot segments.
    const char* targets[] = {
        "/../secret",
        "/%2e%2e/secret",
        "/%2e%2e/%2e%2e/etc/passwd",
        "/../etc/passwd",
        "/image/..%2f..%2fsecret",
        "/image/%2e%2e/%2e%2e/secret",
        "//evil.example/../image",
        "//evil.example/%2e%2e/image",
        "/a%00.jpg",
        "/clip.",
        "/image\\..\\..\\secret",
        "/link",
        "/image/linkdir/secret",
        "/image/linkdir",
        "/image/rel",
        "/./image/",
        "/image/./",
    };
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        const auto r = Exchange(kPort, "GET", target);
        ASSERT_TRUE(r.has_value());
        EXPECT_NE(r->status, 200);
        EXPECT_EQ(r->body.find(secret), std::string::npos);
        // No Location may start with //, which a browser would follow to another host.
        EXPECT_EQ(r->Header("location").rfind("//", 0), std::string::npos);
    }
}

// Every method except GET and HEAD must get 405 with Allow: GET, HEAD and no CORS header, and
// nothing may be written. Executables are not run, and index.html does not replace the folder
// listing.
TEST_F(HttpServerTest, OnlyGetAndHeadAndNoStockFeatures) {
    // Mode 0755 makes the script executable, so the 404 with no "executed" output shows it was
    // neither run nor served.
    testutil::WriteFile(root_ + "/test.cgi", "#!/bin/sh\necho executed\n");
    ::chmod((root_ + "/test.cgi").c_str(), 0755);
    testutil::WriteFile(root_ + "/index.html", "<p>index</p>");
    for (const char* method : {"PUT", "DELETE", "OPTIONS", "PROPFIND", "POST", "MKCOL"}) {
        SCOPED_TRACE(method);
        Connection connection(kPort);
        // A body that must not end up anywhere, then a second request on the
        // same connection.
        ASSERT_TRUE(connection.Send(Request(method, "/uploaded",
                                            "Content-Length: 5\r\nOrigin: http://a.example\r\n"
                                            "Access-Control-Request-Method: PUT\r\n") +
                                    "hello" + Request("GET", "/index.html")));
        const auto r = connection.Read();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, 405);
        EXPECT_EQ(r->Header("allow"), "GET, HEAD");
        EXPECT_FALSE(r->Has("access-control-allow-origin"));
        const auto next = connection.Read();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->status, 404);  // answered: the body did not swallow it
        EXPECT_FALSE(testutil::FileExists(root_ + "/uploaded"));
    }

    const auto cgi = Exchange(kPort, "GET", "/test.cgi");
    ASSERT_TRUE(cgi.has_value());
    EXPECT_EQ(cgi->status, 404);
    EXPECT_EQ(cgi->body.find("executed"), std::string::npos);

    // A password file does not switch on authentication, and it is a
    // dot-file, so it is never served either.
    testutil::WriteFile(root_ + "/.htpasswd", "user:realm:0123456789abcdef0123456789abcdef\n");
    // An Origin header is sent with the GET as well, to check that no Access-Control-Allow-Origin
    // comes back for a plain read either.
    const auto listing = Exchange(kPort, "GET", "/", "Origin: http://a.example\r\n");
    const auto password = Exchange(kPort, "GET", "/.htpasswd");
    ASSERT_TRUE(listing && password);
    EXPECT_EQ(listing->status, 200);  // a listing, not index.html
    EXPECT_NE(listing->body.find("index.html"), std::string::npos);
    EXPECT_FALSE(listing->Has("access-control-allow-origin"));
    EXPECT_FALSE(listing->Has("www-authenticate"));
    EXPECT_EQ(password->status, 404);
}

// Request heads whose framing is ambiguous or malformed get a clean refusal
// and a closed connection; nothing of the request comes back in the status
// line or a header. The odd but valid forms get their proper answer.
TEST_F(HttpServerTest, RequestHeadTable) {
    const std::string bytes = Pattern(300);
    const std::string digest = PublishBytes("table.mp4", bytes);
    // A head without its closing blank line, so each case can append more fields and its own
    // terminator.
    const std::string get = "GET /" + digest + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::string fields64 = get;  // Host, 62 more, then Range: 64 fields
    for (int i = 0; i < 62; ++i) fields64 += "X-Field-" + std::to_string(i) + ": zzECHOzz\r\n";
    fields64 += "Range: bytes=0-9\r\n";

    struct Case {
        const char* name;
        std::string request;
        int status;
        std::size_t bodySize;  // checked for 2xx answers
    };
    // zzECHOzz marks the parts of each request that are rejected, and neither it nor any X- field
    // name may appear in the status line or headers. 64 fields are accepted and answered with the
    // 10-byte range, while 65 give 431.
    const Case cases[] = {
        {"two different lengths", get + "Content-Length: 0\r\nContent-Length: 5\r\n\r\nzzECHOzz",
         400, 0},
        {"space before colon", get + "Transfer-Encoding : chunked\r\n\r\n0\r\n\r\n", 400, 0},
        {"length and chunked", get + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         0},
        {"chunked not last", get + "Transfer-Encoding: chunked, gzip\r\n\r\n", 400, 0},
        {"signed length", get + "Content-Length: +0\r\n\r\n", 400, 0},
        {"no host", "GET /" + digest + " HTTP/1.1\r\n\r\n", 400, 0},
        {"two hosts", get + "Host: zzECHOzz\r\n\r\n", 400, 0},
        {"CR LF in the target", "GET /zzECHOzz\r\nX-zzECHOzz: 1 HTTP/1.1\r\nHost: a\r\n\r\n", 400,
         0},
        {"bare CR in the target", "GET /zzECHOzz\rX-zzECHOzz: 1 HTTP/1.1\r\nHost: a\r\n\r\n", 400,
         0},
        {"asterisk for GET", "GET * HTTP/1.1\r\nHost: a\r\n\r\n", 400, 0},
        {"other scheme", "GET ftp://zzECHOzz/" + digest + " HTTP/1.1\r\nHost: a\r\n\r\n", 400, 0},
        {"65 fields", fields64 + "X-One-More: 1\r\n\r\n", 431, 0},
        {"64 fields", fields64 + "\r\n", 206, 10},
        {"same length twice", get + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n", 200, 300},
        {"absolute form",
         "GET http://127.0.0.1:" + std::to_string(kPort) + "/" + digest +
             "?zzECHOzz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         200, 300},
        {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", 200, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Connection connection(kPort);
        ASSERT_TRUE(connection.Send(c.request));
        const auto r = connection.Read();
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->head.find("zzECHOzz"), std::string::npos) << r->head;
        EXPECT_EQ(r->head.find("X-"), std::string::npos) << r->head;
        // Every refusal must be followed by the server closing, and the rest of the stream may not
        // echo the marker either.
        if (c.status >= 400) {
            std::string rest;
            EXPECT_TRUE(connection.ReadToClose(&rest));
            EXPECT_EQ(rest.find("zzECHOzz"), std::string::npos) << rest;
        } else {
            // The body is checked against the pattern's prefix: 10 bytes for the 64-field range,
            // 300 for the whole file and none for OPTIONS *.
            EXPECT_EQ(r->body.size(), c.bodySize);
            EXPECT_EQ(r->body, bytes.substr(0, c.bodySize));
        }
    }
    // A plain OPTIONS * on a fresh connection must list the allowed methods with an empty body.
    const auto options = Exchange(kPort, "OPTIONS", "*");
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->Header("allow"), "GET, HEAD");
    EXPECT_EQ(options->Header("content-length"), "0");
}

// One peer holds idle connections, as many as it can open; another peer's
// request is answered at once, and the first keeps only its share.
TEST_F(HttpServerTest, IdleConnectionsOfOnePeerDoNotDelayAnother) {
    // The thumbnail is 5 KiB, larger than the video's 1000 bytes.
    const std::string digest = PublishBytes("busy.mp4", Pattern(1000));
    testutil::WriteFile(root_ + "/image/" + digest + ".jpg", Pattern(5 * 1024));
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 400; ++i) {
        auto c = std::make_unique<Connection>(kPort, 0, "127.0.0.2");
        ASSERT_TRUE(c->connected());
        if (i % 2 == 1) {  // half of them stop in the middle of a request head
            ASSERT_TRUE(c->Send("GET / HTTP/1.1\r\nHost: a\r\nX-Slow: "));
        }
        idle.push_back(std::move(c));
    }
    // The pause gives the server time to take in the 400 connections before timing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto start = std::chrono::steady_clock::now();
    const auto thumb = Exchange(kPort, "GET", "/image/" + digest + ".jpg");
    const auto video = Exchange(kPort, "GET", "/" + digest, "Range: bytes=0-99\r\n");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(thumb && video);
    EXPECT_EQ(thumb->status, 200);
    EXPECT_EQ(video->status, 206);
    EXPECT_LT(elapsed, std::chrono::seconds(1));

    // The connections past the peer's share are closed as soon as they are
    // taken from the queue, which a sanitised build does slowly.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int closed = 0;
    // Polls every 50 ms for up to 10 seconds and recounts from zero each round; a zero timeout
    // only checks whether the peer has already closed.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed = 0;
        for (auto& c : idle) closed += c->ClosedByPeerWithin(std::chrono::milliseconds(0)) ? 1 : 0;
    } while (closed < 200 && std::chrono::steady_clock::now() < deadline);
    // At least 200 must be closed and fewer than 400, so the peer keeps some connections but not
    // all.
    EXPECT_GE(closed, 200);
    EXPECT_LT(closed, 400);
}

TEST_F(HttpServerTest, KeepAliveCarriesSeveralRequests) {
    const std::string digest = PublishBytes("ka.mp4", Pattern(3000));
    Connection connection(kPort);
    ASSERT_TRUE(connection.Send(Request("GET", "/" + digest, "Range: bytes=2990-5000\r\n")));
    const auto first = connection.Read();
    ASSERT_TRUE(connection.Send(Request("HEAD", "/" + digest)));
    // The HEAD answer is read with Read(true), since its Content-Length describes a body that is
    // never sent.
    const auto second = connection.Read(true);
    ASSERT_TRUE(connection.Send(Request("GET", "/" + digest)));
    const auto third = connection.Read();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->status, 206);
    // 2990-5000 on 3000 bytes is clamped to 2990..2999, which is 10 bytes.
    EXPECT_EQ(first->body.size(), 10u);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(third->body, Pattern(3000));
    EXPECT_NE(third->Header("connection"), "close");

    // The client's wish to close is honoured, and HTTP/1.0 closes by default.
    ASSERT_TRUE(connection.Send(Request("GET", "/" + digest, "Connection: close\r\n")));
    const auto last = connection.Read();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Header("connection"), "close");
    EXPECT_TRUE(connection.PeerClosed());

    // A fresh connection for HTTP/1.0, whose request has no Host header and no Connection field.
    Connection old(kPort);
    ASSERT_TRUE(old.Send("GET /" + digest + " HTTP/1.0\r\n\r\n"));
    const auto oldResponse = old.Read();
    ASSERT_TRUE(oldResponse.has_value());
    EXPECT_EQ(oldResponse->body, Pattern(3000));
    EXPECT_TRUE(old.PeerClosed());
}

TEST_F(HttpServerTest, StartFailsWhenThePortIsTaken) {
    HttpServer second;
    // The suite's server holds the port, so a second Start on it must fail and leave second not
    // running.
    EXPECT_FALSE(second.Start("127.0.0.1", kPort, root_, Lookup));
    EXPECT_FALSE(second.Running());
    for (const char* ip : {"256.1.1.1", "", "0.0.0.0", "localhost", "127.0.0.1:80"}) {
        EXPECT_FALSE(second.Start(ip, kPort + 1, root_, Lookup)) << ip;
    }
    // Stop is called twice and must leave the server stopped. The port then opens to second, and
    // the next SetUp finds server_ not running and starts it again.
    server_->Stop();
    server_->Stop();
    EXPECT_FALSE(server_->Running());
    EXPECT_TRUE(second.Start("127.0.0.1", kPort, root_, Lookup));
}

// 128 phones stall their streams (a paused player stops reading); a thumbnail
// must still be answered at once, and every stream completes once read.
TEST_F(HttpServerTest, ManyStalledStreamsDoNotBlockThumbnails) {
    // Each stream asks for 4 MiB. ftruncate extends the target to 64 MiB without writing any data.
    constexpr std::size_t kStreamBytes = 4 << 20;
    const std::string big = *dir_ / "big.mp4";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        ::close(fd);
    }
    const std::string digest = Publish(big);
    testutil::WriteFile(root_ + "/image/" + digest + ".jpg", Pattern(5 * 1024));

    std::vector<std::unique_ptr<Connection>> streams;
    for (int i = 0; i < 128; ++i) {
        // Each stream's range starts one byte later (i to i + 4 MiB - 1), and no stream is read
        // until the thumbnail has been fetched.
        auto c = std::make_unique<Connection>(kPort, 4096);
        ASSERT_TRUE(c->connected());
        ASSERT_TRUE(c->Send(Request("GET", "/" + digest,
                                    "Range: bytes=" + std::to_string(i) + "-" +
                                        std::to_string(i + kStreamBytes - 1) + "\r\n")));
        streams.push_back(std::move(c));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto start = std::chrono::steady_clock::now();
    const auto thumb = Exchange(kPort, "GET", "/image/" + digest + ".jpg");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->status, 200);
    EXPECT_LT(elapsed, std::chrono::seconds(1));

    // The players resume. A window of a few KiB would make reading 512 MiB
    // one stream after the other outlast the stall timeout of the last ones
    // on a slow (sanitised, loaded) machine.
    for (auto& c : streams) c->SetReceiveBuffer(1 << 20);
    int complete = 0;
    for (auto& c : streams) {
        const auto r = c->Read();
        // A stream counts only when it got 206 and all 4 MiB.
        if (r && r->status == 206 && r->body.size() == kStreamBytes) ++complete;
    }
    EXPECT_EQ(complete, 128);
}

TEST_F(HttpServerTest, StopEndsStalledStreamsPromptly) {
    // A 256 MiB target is requested whole on a connection that then reads nothing. Stop must
    // return within 5 seconds while that response is stuck.
    const std::string big = *dir_ / "stall.mp4";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, 256 << 20), 0);
        ::close(fd);
    }
    const std::string digest = Publish(big);
    Connection stalled(kPort, 4096);
    ASSERT_TRUE(stalled.Send(Request("GET", "/" + digest)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto start = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace conservice::httpserver
