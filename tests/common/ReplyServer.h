#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/TestUtil.h"

namespace testutil {

// Starts reply_server.py on 127.0.0.1 with five listeners and certificates
// made for the occasion with the openssl command line: a valid one for
// 127.0.0.1 (and localhost), a valid one naming another host, an expired one
// for 127.0.0.1, plain HTTP, and a valid one for 127.0.0.1 that no one
// trusts. ZORVIK_CA_FILE is pointed at the first three certificates while
// the server lives. The server process is ended by its pid on destruction.
//
// A request whose path has a segment "hang" is read and never answered; one
// whose last segment is "truncate" gets 5000 of 20000 announced bytes, one
// whose last segment is "nolength" 30000 bytes without a Content-Length.
class ReplyServer {
public:
    ReplyServer();
    ~ReplyServer();
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    bool Running() const { return pid_ > 0 && httpsPort_ > 0; }

    std::string HttpsUrl(std::string_view path) const;      // valid certificate
    std::string OtherHostUrl(std::string_view path) const;  // names another host
    std::string ExpiredUrl(std::string_view path) const;    // expired certificate
    std::string HttpUrl(std::string_view path) const;       // plain HTTP
    std::string UntrustedUrl(std::string_view path) const;  // certificate nobody trusts

    // The PEM file of one certificate: "good", "other", "expired" or "untrusted".
    std::string CertFile(std::string_view name) const;

    // The answer for `path` ("case/sign"), with an optional HTTP status.
    void SetReply(std::string_view path, std::string_view body, int status = 200);
    // Answers `path` with a 301 to `location`.
    void SetRedirect(std::string_view path, std::string_view location);
    // The raw request last received for `path`, "" when none.
    std::string LastRequest(std::string_view path) const;
    // The client port of the last request for `path`, "" when none.
    std::string LastPeerPort(std::string_view path) const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    int httpsPort_ = 0;
    int otherPort_ = 0;
    int expiredPort_ = 0;
    int httpPort_ = 0;
    int untrustedPort_ = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on (bound, then released).
int UnusedPort();

// A test suite whose tests share one reply server, started once.
class ReplyServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<ReplyServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { ASSERT_TRUE(server_->Running()); }

    static std::unique_ptr<ReplyServer> server_;
};

}  // namespace testutil
