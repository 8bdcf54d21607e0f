// The catalogue used from several threads at once: walkers, adds and
// removals of the same paths, and catalogue replies built the way the socket
// thread builds them (without a socket). Meant for ThreadSanitizer too.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "ConService/ClientSlot.h"
#include "PhoneClient.h"
#include "ServiceFixture.h"
#include "support/Digest.h"

using conservice::Service;

namespace {

using CatalogueConcurrencyTest = ServiceFixture;

std::string BuildReply(Service& service, int list, conservice::ClientSlot& slot) {
    const int size = service.BuildCatalogueReply(list, slot, 0);
    return std::string(reinterpret_cast<const char*>(service.ReplyBuffer()),
                       static_cast<std::size_t>(size));
}

// The digests that have a descriptor file in file_root.
std::set<std::string> DescriptorFiles(const std::string& fileRoot) {
    std::set<std::string> names;
    DIR* dir = ::opendir(fileRoot.c_str());
    while (const dirent* e = ::readdir(dir))
        if (std::string(e->d_name).size() == 32) names.insert(e->d_name);
    ::closedir(dir);
    return names;
}

TEST_F(CatalogueConcurrencyTest, SnapshotWalkersEachSeeTheWholeList) {
    std::vector<std::string> stable;
    for (int i = 0; i < 10; ++i) {
        stable.push_back("/stable/" + std::to_string(i) + ".mp4");
        ASSERT_EQ(service->AddFile(stable.back(), 1, nullptr), Service::kAdded);
    }
    std::atomic<bool> done{false};
    std::thread churn([&] {
        for (int round = 0; !done.load(); ++round) {
            const std::string path = "/churn/" + std::to_string(round % 20) + ".mp4";
            if (service->AddFile(path, 1, nullptr) == Service::kAdded && round % 2)
                service->RemoveFile(1, path);
            if (round % 20 == 19)
                for (int i = 0; i < 20; ++i)
                    service->RemoveFile(1, "/churn/" + std::to_string(i) + ".mp4");
        }
    });

    // Walkers sharing a cursor would each miss what the other took.
    auto walker = [&](int* walks) {
        for (*walks = 0; *walks < 300; ++*walks) {
            std::vector<std::string> seen;
            for (const Service::FileInfo& info : service->ListSnapshot(1))
                if (info.path.rfind("/stable/", 0) == 0) seen.push_back(info.path);
            if (seen != stable) return;
        }
    };
    int walksA = 0, walksB = 0;
    std::thread a(walker, &walksA), b(walker, &walksB);
    a.join();
    b.join();
    done = true;
    churn.join();
    EXPECT_EQ(walksA, 300);
    EXPECT_EQ(walksB, 300);
    EXPECT_TRUE(service->ListSnapshot(0).empty());
    EXPECT_TRUE(service->ListSnapshot(3).empty());
}

TEST_F(CatalogueConcurrencyTest, DescriptorFilesFollowTheRecordsOfRacingAddsAndRemovals) {
    std::atomic<bool> done{false};
    std::atomic<int> badReplies{0};
    std::thread replies([&] {
        conservice::ClientSlot slot;
        while (!done.load()) {
            const auto reply = ParseCatalogueReply(BuildReply(*service, 1, slot));
            if (!reply || !reply->hasBody) ++badReplies;
        }
    });

    // Each round races an add of a path against the removal of its earlier
    // record, the removal starting at a varying moment of the add's write.
    const std::string path = MakeVideo("a.mp4");
    const std::string digest = support::Md5Hex(path);
    ASSERT_EQ(service->AddFile(path, 1, nullptr), Service::kAdded);
    std::mt19937 random(7);
    int inconsistent = 0;
    for (int round = 0; round < 100; ++round) {
        const auto delay = std::chrono::microseconds(random() % 2000);
        std::thread adder([&] { EXPECT_EQ(service->AddFile(path, 1, nullptr), Service::kAdded); });
        std::this_thread::sleep_for(delay);
        service->RemoveFile(1, path);
        adder.join();
        // One record is left, so its descriptor file must be there.
        if (service->FileCount(1) != 1 || !testutil::FileExists(FileRoot() + "/" + digest))
            ++inconsistent;
    }
    // Two records of one path, removed together: both files go with the last.
    std::thread adder([&] { service->AddFile(path, 2, nullptr); });
    service->RemoveFile(1, path);
    adder.join();
    service->RemoveFile(2, path);
    done = true;
    replies.join();
    EXPECT_EQ(inconsistent, 0);
    EXPECT_EQ(badReplies.load(), 0);
    EXPECT_EQ(DescriptorFiles(FileRoot()), std::set<std::string>{});
}

// A listener that holds the socket thread until it is let go (or 5 s pass).
struct BlockingListener : conservice::FileStatusChangeListener {
    void OnFileStatusChanged(std::uint8_t, std::uint8_t, std::uint8_t, const std::string&,
                             const std::string&, const std::string&) override {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5), [this] { return released; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

TEST_F(CatalogueConcurrencyTest, ASlowListenerHoldsUpNoCatalogueOperation) {
    BlockingListener listener;
    service->listener = &listener;
    const std::string video = MakeVideo("gone.mp4");
    ASSERT_EQ(service->AddFile(video, 1, nullptr), Service::kAdded);
    ASSERT_EQ(::unlink(video.c_str()), 0);  // the next reply tells the listener

    conservice::ClientSlot slot;
    std::string reply;
    std::thread socketThread([&] { reply = BuildReply(*service, 1, slot); });
    ASSERT_TRUE(listener.WaitEntered());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service->FileCount(1), 1);
    EXPECT_EQ(service->ListSnapshot(1).size(), 1u);
    EXPECT_EQ(service->AddFile(MakeVideo("new.mp4"), 1, nullptr), Service::kAdded);
    service->RemoveFile(1, video);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    listener.Release();
    socketThread.join();
    EXPECT_LT(seconds, 2.0);

    // The reply was built before the removal: the deleted video, flag cleared.
    const auto parsed = ParseCatalogueReply(reply);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->entries.size(), 1u);
    EXPECT_EQ(parsed->entries[0].name, "gone.mp4");
    EXPECT_EQ(parsed->entries[0].fileFlag, 0);
    service->listener = nullptr;
}

}  // namespace
