// The catalogue protocol and the discovery announcement over real sockets on
// 127.0.0.1, played the way a phone plays them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "PhoneClient.h"
#include "ServiceFixture.h"
#include "support/Digest.h"

using conservice::Service;

namespace {

class ProtocolTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // The listener is set before ChangeIp, so it is already in place by the time any phone can
        // connect; a failing ASSERT here keeps the test body from running.
        service->listener = &listener;
        ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    }

    struct RecordingListener : conservice::FileStatusChangeListener {
        void OnFileStatusChanged(std::uint8_t type, std::uint8_t fileFlag, std::uint8_t,
                                 const std::string&, const std::string&,
                                 const std::string& path) override {
            // Each call becomes "type:fileFlag:path", and the other arguments are dropped.
            calls.push_back(std::to_string(type) + ":" + std::to_string(fileFlag) + ":" + path);
        }
        std::vector<std::string> calls;  // only touched on the socket thread until Stop
    } listener;

    // This uses EXPECT, because ASSERT can only return from void functions; the phone is moved
    // out, since PhoneClient cannot be copied.
    PhoneClient Phone() {
        PhoneClient phone;
        EXPECT_TRUE(phone.Connect());
        return phone;
    }
};

// Any byte value, NUL included, can be written this way where a string literal would stop or need
// escapes.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST_F(ProtocolTest, AnnouncementReachesPort7171) {
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(7171);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    pollfd p{udp, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 3000), 1) << "no announcement within 3 s";
    unsigned char buf[256];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    ::close(udp);
    // The 77 bytes are the 4-byte magic, one byte, the address padded with zeros to 64 bytes, and
    // 8 trailing bytes, as built below.
    ASSERT_EQ(n, 77);
    std::string expected = "wqmx" + Bytes({1}) + "127.0.0.1";
    expected += std::string(64 - 9, '\0');
    expected += Bytes({0xC5, 0x2D, 0, 0, 0xC6, 0x2D, 0, 0});
    EXPECT_EQ(testutil::Hex(std::string(reinterpret_cast<char*>(buf), 77)),
              testutil::Hex(expected));
}

// A phone that asks again and again does not make the PC announce itself
// more often: once a second, whatever the traffic.
TEST_F(ProtocolTest, AnnouncementStaysAtOneASecondUnderRequests) {
    // The socket is non-blocking so the drain below ends at the first empty read, and it is bound
    // before the phone connects so every announcement from then on is queued.
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    ::setsockopt(udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(7171);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    PhoneClient phone = Phone();
    int requests = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(phone.Request(1, 0));
        ++requests;
    }
    int announcements = 0;
    unsigned char buf[256];
    while (::recv(udp, buf, sizeof buf, 0) > 0) ++announcements;
    ::close(udp);
    // More than 20 requests shows the service was busy, and a range of 1 to 4 announcements over
    // 2.5 s allows for where the one-second ticks fall.
    EXPECT_GT(requests, 20);
    EXPECT_GE(announcements, 1);
    EXPECT_LE(announcements, 4) << requests << " requests";
}

TEST_F(ProtocolTest, StampsSpareRepeatedBodies) {
    std::string digest;
    ASSERT_EQ(service->AddFile(MakeVideo("a.mp4"), 1, &digest), Service::kAdded);
    // A thumbnail at image/<digest>.jpg under file_root is what makes the second flag 1.
    testutil::WriteFile(FileRoot() + "/image/" + digest + ".jpg", "jpeg");

    PhoneClient phone = Phone();
    const auto first = phone.Request(1, 0);
    ASSERT_TRUE(first);
    const auto reply = ParseCatalogueReply(*first);
    ASSERT_TRUE(reply) << testutil::Hex(*first);
    EXPECT_EQ(reply->command, 256);
    EXPECT_NE(reply->stamp, 0);
    ASSERT_TRUE(reply->hasBody);
    ASSERT_EQ(reply->entries.size(), 1u);
    // The entry of a.mp4 with both files present, byte for byte.
    const std::string entry = Bytes({1, 1, 5, 0}) + "a.mp4" + Bytes({0x20, 0}) + digest;
    EXPECT_EQ(first->substr(15, entry.size()), entry);
    // Of the 43, 11 bytes are flags, lengths and name and 32 are the digest; the 4 are the same
    // trailing bytes that end the empty reply below.
    EXPECT_EQ(first->size(), 15u + 4u + 43u);

    // The stamp repeated: 15 bytes, the same stamp.
    const auto again = phone.Request(1, reply->stamp);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 15u);
    EXPECT_EQ(ParseCatalogueReply(*again)->stamp, reply->stamp);

    // The same slot stamp covers list 2, which is empty: 19 bytes with stamp 0.
    const auto empty = phone.Request(2, 0);
    ASSERT_TRUE(empty);
    // From byte 11 the empty reply holds a zero stamp and then "xmqw", with no entries.
    EXPECT_EQ(testutil::Hex(empty->substr(11)), testutil::Hex(Bytes({0, 0, 0, 0}) + "xmqw"));
    EXPECT_EQ(empty->size(), 19u);
    // Bytes 5 and 6 are the command, low byte first, as the request labels in
    // AnythingElseGetsTheGenericReply show, so {1, 1} is 257, the command for list 2.
    EXPECT_EQ(empty->substr(5, 2), Bytes({1, 1}));
}

TEST_F(ProtocolTest, AChangeMovesTheStampsOfEveryClient) {
    PhoneClient a = Phone(), b = Phone();
    // Stamp 0 gives each client a body and the current stamp; B repeating its stamp then gets only
    // the 15-byte header.
    const auto stampA = ParseCatalogueReply(*a.Request(1, 0))->stamp;
    const auto stampB = ParseCatalogueReply(*b.Request(1, 0))->stamp;
    EXPECT_EQ(b.Request(1, stampB)->size(), 15u);

    std::string digest;
    // Adding to list 2 moves the one stamp every client sees, so A's old stamp on list 1 also
    // earns a body, and both new stamps are equal.
    ASSERT_EQ(service->AddFile(MakeVideo("c.mp4"), 2, &digest), Service::kAdded);
    // B notices the change on list 2; A then gets a body on list 1 as well.
    const auto list2 = ParseCatalogueReply(*b.Request(2, stampB));
    ASSERT_TRUE(list2->hasBody);
    EXPECT_NE(list2->stamp, stampB);
    ASSERT_EQ(list2->entries.size(), 1u);
    EXPECT_EQ(list2->entries[0].digest, digest);
    const auto list1 = ParseCatalogueReply(*a.Request(1, stampA));
    EXPECT_TRUE(list1->hasBody);
    EXPECT_EQ(list1->stamp, list2->stamp);
    // A client connecting later gets its own stamp and the body.
    PhoneClient late = Phone();
    EXPECT_TRUE(ParseCatalogueReply(*late.Request(2, 0))->hasBody);
}

TEST_F(ProtocolTest, ADeletedVideoClearsItsFlagAndTellsTheListener) {
    std::string digest;
    const std::string video = MakeVideo("gone.mp4");
    ASSERT_EQ(service->AddFile(video, 1, &digest), Service::kAdded);
    PhoneClient phone = Phone();
    const auto before = ParseCatalogueReply(*phone.Request(1, 0));
    EXPECT_EQ(before->entries.at(0).fileFlag, 1);
    ::unlink(video.c_str());
    const auto after = ParseCatalogueReply(*phone.Request(1, before->stamp));
    ASSERT_TRUE(after->hasBody);
    EXPECT_EQ(after->entries.at(0).fileFlag, 0);
    EXPECT_NE(after->stamp, before->stamp);
    // Stop comes before reading listener.calls, because the socket thread writes them until then.
    service->Stop();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"1:0:" + video});
}

TEST_F(ProtocolTest, AnythingElseGetsTheGenericReply) {
    const std::string generic = Bytes({0x77, 0x71, 0x6D, 0x78, 0x01, 0xFF, 0xFF, 0, 0, 0});
    // This is command 0x0105 with 36 bytes of payload.
    const std::string reserved = "wqmx" + Bytes({1, 0x05, 0x01}) + std::string(36, 'z');
    struct Case {
        const char* what;
        std::string request;
    } cases[] = {
        {"command 258", "wqmx" + Bytes({1, 0x02, 0x01, 0, 0, 0, 0})},
        {"command 0x0104", "wqmx" + Bytes({1, 0x04, 0x01, 0, 0, 0, 0})},
        {"version 2", "wqmx" + Bytes({2, 0x00, 0x01, 0, 0, 0, 0})},
        {"wrong magic", "wqmy" + Bytes({1, 0x00, 0x01, 0, 0, 0, 0})},
        {"reserved command", reserved},
        {"one byte", "w"},
    };
    PhoneClient phone = Phone();
    // All the cases share one connection, so each one also shows that the case before it left the
    // connection open.
    for (const Case& c : cases) {
        ASSERT_TRUE(phone.SendRaw(c.request)) << c.what;
        const auto reply = phone.ReadReply();
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(testutil::Hex(*reply), testutil::Hex(generic)) << c.what;
    }
    // The connection stays usable, and the reserved command changed nothing:
    // a 7-byte request acts as stamp 0 and gets the body.
    ASSERT_TRUE(phone.SendRaw("wqmx" + Bytes({1, 0x00, 0x01})));
    const auto reply = ParseCatalogueReply(*phone.ReadReply());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->hasBody);
}

// Each receive is handled on its own: neither the 5-byte head (magic and version) nor the 6-byte
// rest is joined to the other, so both get the 10-byte generic reply.
TEST_F(ProtocolTest, ARequestSplitOverTwoReceivesIsTwoRequests) {
    PhoneClient phone = Phone();
    const std::string request = PhoneClient::CatalogueRequest(1, 0);
    ASSERT_TRUE(phone.SendRaw(request.substr(0, 5)));
    // The first part alone has no command: the generic reply.
    const auto first = phone.ReadReply();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 10u);
    ASSERT_TRUE(phone.SendRaw(request.substr(5)));
    const auto second = phone.ReadReply();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), 10u);
}

TEST_F(ProtocolTest, APhoneThatStopsReadingIsDisconnectedNotSentTornReplies) {
    // Each name is 53 'n's, three digits and ".mp4", 60 bytes, so one entry is 4 + 60 + 2 + 32 =
    // 98 bytes and a full reply is 19 + 35 × 98 = 3449 bytes.
    for (int i = 0; i < 35; ++i)
        ASSERT_EQ(service->AddFile("/v/" + std::string(53, 'n') + std::to_string(100 + i) + ".mp4",
                                   1, nullptr),
                  Service::kAdded);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(11718);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // Requests one at a time, no reply read, until the buffers are full and
    // the service gives up on the phone (a send then fails: reset).
    const std::string request = PhoneClient::CatalogueRequest(1, 0);
    // The first ten sends always go out; after that, sending goes on only while the service still
    // counts this phone, and it stops when a send fails; MSG_NOSIGNAL keeps a reset socket from
    // raising SIGPIPE.
    for (int i = 0; i < 10000 && (i < 10 || service->ConnectedClients() == 1); ++i) {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
        ::usleep(200);
    }
    for (int i = 0; i < 100 && service->ConnectedClients() != 0; ++i) ::usleep(20000);
    EXPECT_EQ(service->ConnectedClients(), 0);

    // What arrived is whole replies and at most the start of one more.
    std::string received;
    char buf[8192];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        received.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    int whole = 0;
    // ReplyLength returns 0 once the rest cannot hold a whole reply, which ends the loop.
    while (const std::size_t length = ReplyLength(received)) {
        ASSERT_TRUE(ParseCatalogueReply(received.substr(0, length))) << "reply " << whole;
        received.erase(0, length);
        ++whole;
    }
    // What is left must be shorter than one full reply of 3449 bytes.
    EXPECT_LT(received.size(), 19u + 35u * 98u) << whole << " whole replies before";
}

TEST_F(ProtocolTest, SixtyFourClientsAreServedAndTheNextGetsNothing) {
    // Each phone from an address of its own, as on a LAN.
    std::vector<PhoneClient> phones(64);
    // Each phone binds its own 127.0.1.x address before connecting.
    for (std::size_t i = 0; i < phones.size(); ++i)
        ASSERT_TRUE(phones[i].Connect(11718, ("127.0.1." + std::to_string(i + 1)).c_str()));
    for (int i = 0; i < 50 && service->ConnectedClients() < 64; ++i) ::usleep(20000);
    EXPECT_EQ(service->ConnectedClients(), 64);

    PhoneClient extra;
    // The 65th connect itself succeeds; GetsNothing accepts either silence or a close within 1.5
    // s.
    ASSERT_TRUE(extra.Connect());
    extra.SendRaw(PhoneClient::CatalogueRequest(1, 0));
    EXPECT_TRUE(extra.GetsNothing(1500));
    for (auto& phone : phones) {
        const auto reply = phone.Request(1, 0);
        ASSERT_TRUE(reply);
        EXPECT_TRUE(ParseCatalogueReply(*reply));
    }
    // A phone that leaves frees its slot for the next one.
    phones[1].Close();
    for (int i = 0; i < 100 && service->ConnectedClients() != 63; ++i) ::usleep(20000);
    EXPECT_EQ(service->ConnectedClients(), 63);
    PhoneClient next;
    ASSERT_TRUE(next.Connect());
    EXPECT_TRUE(next.Request(1, 0));
}

}  // namespace
