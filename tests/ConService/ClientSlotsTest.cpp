// How the 64 catalogue slots are shared: silent connections from one
// address, or a table full of them, must not keep a phone that polls away.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PhoneClient.h"
#include "ServiceFixture.h"

using conservice::Service;

namespace {

class ClientSlotsTest : public ServiceFixture {
protected:
    bool WaitForClients(int count) {
        for (int i = 0; i < 200; ++i) {
            if (service->ConnectedClients() == count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::string Address(int n) { return "127.0.1." + std::to_string(n); }

    // Connections from `from` that send nothing.
    static std::vector<PhoneClient> Silent(int count, const std::string& from) {
        std::vector<PhoneClient> phones(static_cast<std::size_t>(count));
        for (auto& phone : phones) EXPECT_TRUE(phone.Connect(11718, from.c_str()));
        return phones;
    }
};

TEST_F(ClientSlotsTest, OneAddressCannotTakeMoreThanItsShare) {
    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    const int cap = service->clientLimits.perAddress;
    ASSERT_LT(cap, 64);

    // More silent connections from one address than the table has slots.
    std::vector<PhoneClient> flood = Silent(64 + 8, Address(2));
    ASSERT_TRUE(WaitForClients(cap));
    for (int i = cap; i < static_cast<int>(flood.size()); ++i)
        EXPECT_TRUE(flood[i].ClosedByPeer(2000)) << "connection " << i;
    for (int i = 0; i < cap; ++i) EXPECT_FALSE(flood[i].ClosedByPeer(0)) << "connection " << i;
    EXPECT_EQ(service->ConnectedClients(), cap);

    // A phone from another address is served at once.
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect(11718, Address(3).c_str()));
    EXPECT_TRUE(phone.Request(1, 0));

    // The cap counts connections held now: one of the address's closing
    // lets the next one in.
    flood[0].Close();
    ASSERT_TRUE(WaitForClients(cap));  // the phone's slot plus cap - 1
    PhoneClient again;
    ASSERT_TRUE(again.Connect(11718, Address(2).c_str()));
    EXPECT_TRUE(again.Request(2, 0));
}

TEST_F(ClientSlotsTest, AFullTableGivesUpTheLongestSilentSlotForANewcomer) {
    using namespace std::chrono;
    service->clientLimits.idleBeforeEviction = milliseconds(2000);
    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));

    // The polling phone connects first: by connection age it would be the
    // one to go.
    PhoneClient poller;
    ASSERT_TRUE(poller.Connect(11718, Address(1).c_str()));
    ASSERT_TRUE(poller.Request(1, 0));
    std::vector<PhoneClient> silent;
    for (int a = 0; a < 4; ++a) {
        for (auto& phone : Silent(a < 3 ? 16 : 15, Address(10 + a)))
            silent.push_back(std::move(phone));
    }
    ASSERT_TRUE(WaitForClients(64));

    // Nobody silent long enough yet: the newcomer is refused.
    PhoneClient early;
    ASSERT_TRUE(early.Connect(11718, Address(30).c_str()));
    EXPECT_TRUE(early.ClosedByPeer(1000));

    // The poller asks well within the limit while it passes.
    const auto limitPassed = steady_clock::now() + milliseconds(2300);
    while (steady_clock::now() < limitPassed) {
        ASSERT_TRUE(poller.Request(1, 0));
        std::this_thread::sleep_for(milliseconds(200));
    }

    // Each newcomer now takes the slot silent longest, oldest first.
    for (std::size_t n = 0; n < 2; ++n) {
        PhoneClient newcomer;
        ASSERT_TRUE(newcomer.Connect(11718, Address(31 + static_cast<int>(n)).c_str()));
        EXPECT_TRUE(newcomer.Request(2, 0)) << "newcomer " << n;
        EXPECT_TRUE(silent[n].ClosedByPeer(1000)) << "silent " << n;
        EXPECT_FALSE(silent[n + 1].ClosedByPeer(0)) << "silent " << n + 1;
        EXPECT_TRUE(poller.Request(1, 0));
        silent.push_back(std::move(newcomer));
    }
    EXPECT_EQ(service->ConnectedClients(), 64);
}

}  // namespace
