#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Plays a phone against the service's catalogue port on 127.0.0.1.
class PhoneClient {
public:
    PhoneClient() = default;
    ~PhoneClient();
    PhoneClient(PhoneClient&& other) noexcept;
    PhoneClient(const PhoneClient&) = delete;
    PhoneClient& operator=(const PhoneClient&) = delete;

    // Connects, retrying for a while as the service may still be starting.
    // `from` binds the phone to that local address first (any 127.x.y.z
    // works on loopback), so a test can play phones of several addresses.
    bool Connect(int port = 11718, const char* from = nullptr);
    bool SendRaw(const std::string& bytes);
    // Reads one whole reply (generic or catalogue); nullopt on time-out/close.
    std::optional<std::string> ReadReply(int timeoutMs = 3000);
    // Sends a catalogue request for `list` with `stamp` and reads the reply.
    std::optional<std::string> Request(int list, std::int32_t stamp);
    // True when the peer closed the connection or nothing arrives in time.
    bool GetsNothing(int waitMs);
    // True when the peer closes the connection within `waitMs`.
    bool ClosedByPeer(int waitMs);
    void Close();
    int fd() const { return fd_; }

    static std::string CatalogueRequest(int list, std::int32_t stamp);

private:
    int fd_ = -1;
    std::string pending_;
};

// A parsed catalogue reply.
struct CatalogueReply {
    std::uint16_t command = 0;
    std::int32_t stamp = 0;
    bool hasBody = false;
    struct Entry {
        int fileFlag = 0;
        int thumbFlag = 0;
        std::string name;
        std::string digest;
    };
    std::vector<Entry> entries;
};
std::optional<CatalogueReply> ParseCatalogueReply(const std::string& bytes);

// Length of the whole reply at the start of `bytes`, or 0 when more bytes are
// needed to tell.
std::size_t ReplyLength(const std::string& bytes);
