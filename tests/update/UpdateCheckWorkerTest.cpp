/*
 * Tests update::UpdateCheckWorker, which runs one check or download at a time on its own thread
 * and hands the result to a callback. Inbox gathers what the callbacks deliver under a mutex, so
 * the test thread can wait for a result, count the calls and see which thread made them. The cases
 * cover a check followed by a download, cancelling a hanging check, and destroying the worker
 * while a request hangs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/ReplyServer.h"
#include "support/Digest.h"
#include "update/UpdateCheckWorker.h"

namespace {

using namespace std::chrono_literals;
using update::CheckKind;
using update::CheckResult;
using update::UpdateCheckWorker;
using update::UpdateFailure;

// An /inter answer offering only status, url and version, encrypted and Base64-encoded like the
// service's.
std::string InterReply(const std::string& version, const std::string& url) {
    const std::string json = R"({"status":"1","content":[{"status":"1","url":")" + url +
                             R"(","version":")" + version + R"("}]})";
    return support::Base64Encode(
        support::AesEcbEncrypt(support::Base64Decode(update::kAesKeyText), json));
}

// Counts the results delivered and lets the test wait for the first one.
template <typename Result>
class Inbox {
public:
    // Stores the result, the count and the calling thread under the lock, then wakes every waiter.
    // A later Put overwrites the result but the count keeps growing.
    void Put(Result result) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        result_ = std::move(result);
        thread_ = std::this_thread::get_id();
        arrived_.notify_all();
    }
    // Returns true once at least one result has arrived, or false after limit. The predicate also
    // covers a Put made before the wait starts.
    bool Wait(std::chrono::seconds limit = 20s) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, limit, [this] { return count_ > 0; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    Result Last() {
        std::lock_guard<std::mutex> lock(mutex_);
        return result_;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return thread_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
    // Value-initialized, so Last() before any Put returns a default Result.
    Result result_{};
    std::thread::id thread_;
};

using Download = std::pair<UpdateFailure, std::string>;

class UpdateCheckWorkerTest : public testutil::ReplyServerTest {
protected:
    testutil::TempDir dir_;
};

// The check's offer points at a 25000-byte file on the same server, and the download takes its
// address and version from the check result. The inner scope destroys the worker before the counts
// are read, so a late second call would show.
TEST_F(UpdateCheckWorkerTest, CheckThenDownloadEachReportOnceFromTheWorkerThread) {
    server_->SetReply("worker/files/setup.exe", std::string(25000, 'z'));
    server_->SetReply("worker/sign", R"({"content":[{"key":"k"}]})");
    server_->SetReply("worker/inter",
                      InterReply("9.9.9", server_->HttpsUrl("worker/files/setup.exe")));
    Inbox<CheckResult> checks;
    Inbox<Download> downloads;
    Inbox<int> progress;
    {
        UpdateCheckWorker worker(server_->HttpsUrl("worker"));
        ASSERT_TRUE(worker.StartCheck([&](CheckResult r) { checks.Put(std::move(r)); }));
        ASSERT_TRUE(checks.Wait());
        const CheckResult check = checks.Last();
        ASSERT_EQ(CheckKind::kOffered, check.kind) << check.failure.text;
        // The callback must have run on a thread other than the test's.
        EXPECT_NE(std::this_thread::get_id(), checks.Thread());

        const std::string folder = dir_ / "download/";
        ASSERT_TRUE(worker.StartDownload(
            check.url, check.version, folder, [&](int percent) { progress.Put(percent); },
            [&](UpdateFailure f, std::string path) {
                downloads.Put({std::move(f), path});
            }));
        ASSERT_TRUE(downloads.Wait());
        const Download done = downloads.Last();
        EXPECT_FALSE(done.first.Failed()) << done.first.text;
        EXPECT_EQ(folder + "Zorvik助手9.9.9.exe", done.second);
        EXPECT_EQ(std::string(25000, 'z'), testutil::ReadFile(done.second));
        EXPECT_EQ(100, progress.Last());
        EXPECT_NE(std::this_thread::get_id(), downloads.Thread());
    }
    EXPECT_EQ(1, checks.Count());
    EXPECT_EQ(1, downloads.Count());
}

// Requests to the "cancel/hang" address wait. Cancel must end the check within three seconds,
// delivering one failed result whose request error is kCancelled.
TEST_F(UpdateCheckWorkerTest, CancelEndsAHangingCheckWithOneCancelledResult) {
    Inbox<CheckResult> checks;
    UpdateCheckWorker worker(server_->HttpsUrl("cancel/hang"));
    ASSERT_TRUE(worker.StartCheck([&](CheckResult r) { checks.Put(std::move(r)); }));
    // One job at a time.
    EXPECT_FALSE(worker.StartCheck([&](CheckResult r) { checks.Put(std::move(r)); }));
    EXPECT_TRUE(worker.Busy());
    // Gives the request time to go out before Cancel.
    std::this_thread::sleep_for(200ms);
    const auto start = std::chrono::steady_clock::now();
    worker.Cancel();
    ASSERT_TRUE(checks.Wait());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    const CheckResult result = checks.Last();
    EXPECT_EQ(CheckKind::kFailed, result.kind);
    EXPECT_EQ(http::RequestError::kCancelled, result.failure.request) << result.failure.text;
    // The worker takes the next job once the result is out.
    EXPECT_FALSE(worker.Busy());
    Inbox<CheckResult> again;
    ASSERT_TRUE(worker.StartCheck([&](CheckResult r) { again.Put(std::move(r)); }));
    // Cancel issued right after a start must end that job as well.
    worker.Cancel();
    ASSERT_TRUE(again.Wait());
    EXPECT_EQ(http::RequestError::kCancelled, again.Last().failure.request);
    EXPECT_EQ(1, checks.Count());
    EXPECT_EQ(1, again.Count());
}

// For both kinds of job, resetting the unique_ptr while the server hangs must return within three
// seconds, and no callback may run.
TEST_F(UpdateCheckWorkerTest, DestroyedWhileTheServerHangsItReturnsPromptlyAndSaysNothing) {
    const std::string hang = server_->HttpsUrl("gone/hang");
    struct Case {
        const char* what;
        std::function<bool(UpdateCheckWorker&, Inbox<int>&)> start;
    } cases[] = {
        {"check",
         [](UpdateCheckWorker& w, Inbox<int>& calls) {
             return w.StartCheck([&calls](CheckResult) { calls.Put(1); });
         }},
        {"download",
         [&](UpdateCheckWorker& w, Inbox<int>& calls) {
             // The hang address stands in as the installer address, and the progress callback is
             // left empty.
             return w.StartDownload(hang, "1.0.27", dir_ / "d/", {},
                                    [&calls](UpdateFailure, std::string) { calls.Put(1); });
         }},
    };
    for (const Case& c : cases) {
        Inbox<int> calls;
        auto worker = std::make_unique<UpdateCheckWorker>(hang);
        ASSERT_TRUE(c.start(*worker, calls)) << c.what;
        std::this_thread::sleep_for(200ms);  // the request is out and waiting
        const auto start = std::chrono::steady_clock::now();
        worker.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << c.what;
        EXPECT_EQ(0, calls.Count()) << c.what;
    }
}

}  // namespace
