// 64 phones asking for both lists while the catalogue changes and the
// service moves between addresses. Meant for ThreadSanitizer as much as for
// the replies themselves.
#include <atomic>
#include <thread>
#include <vector>

#include "PhoneClient.h"
#include "ServiceFixture.h"

using conservice::Service;

namespace {

using StressTest = ServiceFixture;

TEST_F(StressTest, RepliesStayWellFormedUnderChangesAndRestarts) {
    ASSERT_TRUE(service->ChangeIp("127.0.0.1"));
    std::atomic<bool> done{false};
    std::atomic<int> wellFormed{0};
    std::atomic<int> malformed{0};

    std::vector<std::thread> phones;
    for (int p = 0; p < 64; ++p) {
        phones.emplace_back([&, p] {
            // Each phone from an address of its own, as on a LAN.
            const std::string from = "127.0.1." + std::to_string(p + 1);
            PhoneClient phone;
            std::int32_t stamp = 0;
            int list = 1 + p % 2;
            while (!done.load()) {
                if (phone.fd() < 0 && !phone.Connect(11718, from.c_str())) continue;
                const auto reply = phone.Request(list, stamp);
                if (!reply) {  // dropped by a restart: connect again
                    phone.Close();
                    stamp = 0;
                    continue;
                }
                const auto parsed = ParseCatalogueReply(*reply);
                if (!parsed || parsed->command != 255 + list) {
                    ++malformed;
                    continue;
                }
                ++wellFormed;
                stamp = parsed->stamp;
                list = 3 - list;
            }
        });
    }

    std::thread editor([&] {
        for (int round = 0; !done.load(); ++round) {
            std::string digest;
            const std::string path = "/videos/clip" + std::to_string(round % 50) + ".mp4";
            service->AddFile(path, 1 + round % 2, &digest);
            if (round % 3 == 0) service->RemoveFile(1 + round % 2, path);
            Service::FileInfo info;
            while (service->NextFile(1, &info)) {
            }
            service->ListSnapshot(2);
        }
    });

    std::thread mover([&] {
        const char* addresses[] = {"127.0.0.2", "127.0.0.1"};
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            service->ChangeIp(addresses[i % 2]);
            service->ConnectedClients();
        }
    });

    mover.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    done = true;
    editor.join();
    service->Stop();  // ends the phones' connections, so they leave their reads
    for (auto& t : phones) t.join();

    EXPECT_EQ(malformed.load(), 0);
    EXPECT_GT(wellFormed.load(), 64);
    EXPECT_EQ(service->Flags(), 0u);
}

}  // namespace
