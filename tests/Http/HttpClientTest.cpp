/*
 * Drives CHttpClient::Post against the fixture's local reply server, checking the exact request
 * lines, the result of each kind of failure, certificate trust, connection reuse, a reply cut at
 * NUL, and requests refused before any traffic.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <vector>

#include "Http/CHttpClient.h"
#include "common/ReplyServer.h"

namespace {

using http::CHttpClient;

using HttpClientTest = testutil::ReplyServerTest;

// Splits on '\n' and drops one trailing '\r', so CRLF lines compare as plain strings; the blank
// line before the body becomes "".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// "127.0.0.1:port" of "https://127.0.0.1:port/".
std::string HostOf(const std::string& url) {
    const auto start = url.find("//") + 2;
    return url.substr(start, url.find('/', start) - start);
}

TEST_F(HttpClientTest, PostsTheFormWithTheHeadersInOrder) {
    server_->SetReply("shape/req", "{\"ok\":1}");
    CHttpClient client;
    // Only the third argument is checked, as the User-Agent line.
    client.SetRequestInfo("ignored", "ignored", "ZorvikVR PC 1.0.25(6.1.0.test)");
    std::string reply = "stale";
    // The reply starts as "stale" so the check below shows that Post replaced it.
    ASSERT_TRUE(client.Post(server_->HttpsUrl("shape/req"), "a=1&b=2", reply).Ok());
    EXPECT_EQ("{\"ok\":1}", reply);

    const std::vector<std::string> lines = Lines(server_->LastRequest("shape/req"));
    // Content-Length 7 is the length of "a=1&b=2", and the order of the lines is checked as well
    // as their presence.
    const std::vector<std::string> expected = {
        "POST /shape/req HTTP/1.1",
        "Host: " + HostOf(server_->HttpsUrl("")),
        "Content-Type: application/x-www-form-urlencoded",
        "User-Agent: ZorvikVR PC 1.0.25(6.1.0.test)",
        "Accept-Encoding: gzip, deflate",
        "Accept-Language: zh-cn,en,*",
        "Content-Length: 7",
        "",
        "a=1&b=2",
    };
    ASSERT_EQ(expected.size(), lines.size()) << server_->LastRequest("shape/req");
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(expected[i], lines[i]);
    }
}

TEST_F(HttpClientTest, ResultsSayWhatFailed) {
    server_->SetReply("codes/missing", "no such page", 404);
    server_->SetReply("codes/broken", "server trouble", 500);
    server_->SetReply("codes/ok", "fine");
    // 200 KiB is over the 64 KiB limit named in that case's text.
    server_->SetReply("codes/huge", std::string(200 * 1024, 'a'));
    const std::string closed = "127.0.0.1:" + std::to_string(testutil::UnusedPort());
    using http::RequestError;
    // A certificate for another name passes only in builds told not to check.
    const bool hostChecked = http::VerifiesServiceHostName();
    struct Case {
        const char* what;
        std::string url;
        RequestError error;
        int code;
        std::string text;  // part of the result's text
        std::string reply;
    } cases[] = {
        {"404 keeps its body", server_->HttpsUrl("codes/missing"), RequestError::kNone,
         http::kPostOk, "", "no such page"},
        {"500 keeps its body", server_->HttpsUrl("codes/broken"), RequestError::kNone,
         http::kPostOk, "", "server trouble"},
        {"plain http", server_->HttpUrl("codes/ok"), RequestError::kNone, http::kPostOk, "",
         "fine"},
        {"certificate for another host", server_->OtherHostUrl("codes/ok"),
         hostChecked ? RequestError::kTls : RequestError::kNone,
         hostChecked ? http::kPostFailed : http::kPostOk,
         hostChecked ? "TLS: SSL: no alternative certificate subject name matches" : "",
         hostChecked ? "" : "fine"},
        {"expired certificate", server_->ExpiredUrl("codes/ok"), RequestError::kTls,
         http::kPostFailed, "TLS: SSL certificate problem: certificate has expired", ""},
        {"untrusted certificate", server_->UntrustedUrl("codes/ok"), RequestError::kTls,
         http::kPostFailed, "TLS: SSL certificate problem: self-signed certificate", ""},
        {"refused", "https://" + closed + "/x", RequestError::kConnect, http::kPostFailed,
         "could not connect to " + closed + ": ", ""},
        {"no answer", server_->HttpsUrl("codes/hang"), RequestError::kTimeout, http::kPostTimedOut,
         "no answer from 127.0.0.1:", ""},
        {"not a URL", "127.0.0.1/x", RequestError::kBadRequest, http::kPostFailed,
         "not an http or https address: 127.0.0.1/x", ""},
        {"far larger than any answer", server_->HttpsUrl("codes/huge"), RequestError::kTransfer,
         http::kPostFailed, "reply over 64 KiB", ""},
    };
    // One client runs every case in turn, and the 1500 ms time-out keeps the "no answer" case
    // short.
    CHttpClient client;
    client.SetTimeoutMs(1500);
    for (const Case& c : cases) {
        // Every case starts from "stale", so an empty expected reply shows that Post cleared it on
        // failure.
        std::string reply = "stale";
        const http::RequestResult result = client.Post(c.url, "x=1", reply);
        // Errors are compared by name so that a mismatch prints something readable.
        EXPECT_EQ(http::ErrorName(c.error), std::string(http::ErrorName(result.error))) << c.what;
        EXPECT_EQ(c.code, result.PostCode()) << c.what;
        // The text must be empty exactly when no fragment is expected; find of an empty fragment
        // returns 0, so the next check passes for those cases.
        EXPECT_EQ(c.text.empty(), result.text.empty()) << c.what << ": " << result.text;
        EXPECT_NE(std::string::npos, result.text.find(c.text)) << c.what << ": " << result.text;
        EXPECT_EQ(c.reply, reply) << c.what;
    }
    // The session survives the failures.
    std::string reply;
    EXPECT_TRUE(client.Post(server_->HttpsUrl("codes/ok"), "x=1", reply).Ok());
    EXPECT_EQ("fine", reply);
}

TEST_F(HttpClientTest, WithoutTheTestCertificateTheServerIsNotTrusted) {
    server_->SetReply("trust/ok", "fine");
    const std::string bundle = getenv("ZORVIK_CA_FILE");
    // A bundle that does not hold the server's certificate.
    setenv("ZORVIK_CA_FILE", server_->CertFile("other").c_str(), 1);
    CHttpClient client;
    std::string reply;
    const http::RequestResult result = client.Post(server_->HttpsUrl("trust/ok"), "x=1", reply);
    setenv("ZORVIK_CA_FILE", bundle.c_str(), 1);
    EXPECT_EQ(http::RequestError::kTls, result.error) << result.text;
}

TEST_F(HttpClientTest, ReusesOneConnectionAcrossCalls) {
    server_->SetReply("reuse/a", "first");
    server_->SetReply("reuse/b", "second");
    CHttpClient client;
    std::string reply;
    ASSERT_TRUE(client.Post(server_->HttpsUrl("reuse/a"), "x=1", reply).Ok());
    ASSERT_TRUE(client.Post(server_->HttpsUrl("reuse/b"), "x=2", reply).Ok());
    EXPECT_EQ("second", reply);
    // A non-empty port rules out a trivial match, and equal peer ports mean both posts used one
    // TCP connection.
    EXPECT_FALSE(server_->LastPeerPort("reuse/a").empty());
    EXPECT_EQ(server_->LastPeerPort("reuse/a"), server_->LastPeerPort("reuse/b"));
}

TEST_F(HttpClientTest, ReplyChunkStopsAtNul) {
    // This is a 7-byte body with a NUL at index 3.
    server_->SetReply("nul/reply", std::string("abc\0def", 7));
    CHttpClient client;
    std::string reply;
    ASSERT_TRUE(client.Post(server_->HttpsUrl("nul/reply"), "x=1", reply).Ok());
    EXPECT_EQ("abc", reply);
}

TEST_F(HttpClientTest, RefusedRequestsCauseNoTraffic) {
    // A listener that must see no connection at all.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, listen(fd, 4));
    ASSERT_EQ(0, getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length));
    const std::string port = std::to_string(ntohs(addr.sin_port));

    CHttpClient client;
    std::string reply = "stale";
    // A scheme other than http or https is refused, and the reply is cleared to "".
    EXPECT_EQ(http::RequestError::kBadRequest,
              client.Post("ftp://127.0.0.1:" + port + "/x", "x=1", reply).error);
    EXPECT_EQ("", reply);
    EXPECT_EQ(http::RequestError::kBadRequest,
              client
                  .Post("http://127.0.0.1:" + port + "/x", std::string(http::kMaxPostBody + 1, 'a'),
                        reply)
                  .error);
    // A request cancelled before it starts is not sent.
    const std::atomic<bool> cancelled{true};
    client.SetCancelFlag(&cancelled);
    EXPECT_EQ(http::RequestError::kCancelled,
              client.Post("http://127.0.0.1:" + port + "/x", "x=1", reply).error);

    // A non-blocking accept returns -1 when nothing is queued, so none of the three posts reached
    // the port.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    EXPECT_EQ(-1, accept(fd, nullptr, nullptr)) << "a connection was made";
    close(fd);
}

}  // namespace
