#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace httptest {

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string head;  // the status line and header block as received

    bool Has(const std::string& name) const { return headers.count(name) != 0; }
    std::string Header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// A plain blocking connection to 127.0.0.1 that sends request bytes exactly
// as given (no normalisation of the target) and reads responses framed by
// Content-Length. Reads time out after 10 s so a hung server fails the test.
class Connection {
public:
    // `receiveBuffer` > 0 shrinks SO_RCVBUF, to stall a stream cheaply;
    // `source` binds the client end to another loopback address.
    explicit Connection(int port, int receiveBuffer = 0, const char* source = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sets SO_RCVBUF on the open connection: a stalled reader that resumes.
    void SetReceiveBuffer(int bytes);
    bool Send(std::string_view bytes);
    // One response; `head` for a HEAD request (no body follows). nullopt when
    // the connection closed or timed out first.
    std::optional<Response> Read(bool head = false);
    // True when the server closed the connection (read returns 0).
    bool PeerClosed();
    // Reads on until the server closes the connection; false when it is
    // still open after the read timeout. What came is left in `rest`.
    bool ReadToClose(std::string* rest);
    // True when the server has closed or reset the connection, waiting at
    // most `wait`.
    bool ClosedByPeerWithin(std::chrono::milliseconds wait);

private:
    bool Fill();
    int fd_ = -1;
    std::string pending_;
};

// "METHOD target HTTP/1.1" with Host and the extra header lines
// ("Name: value\r\n" each).
std::string Request(std::string_view method, std::string_view target,
                    std::string_view extraHeaders = "");

// One request on a fresh connection.
std::optional<Response> Exchange(int port, std::string_view method, std::string_view target,
                                 std::string_view extraHeaders = "");

}  // namespace httptest
