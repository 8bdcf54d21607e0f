#include "library/LoadWorkers.h"
#include "library/NativeText.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>

#include "support/LogRecorder.h"

namespace library {
namespace {

int DefaultThreads(int wanted) {
    if (wanted > 0) return wanted;
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? cores : 1;
}

}  // namespace

LoadWorkers::LoadWorkers(conservice::Service& service, int loadThreads, int thumbnailSlots,
                         LoadHandler onLoaded, ThumbnailHandler onThumbnail)
    : service_(service),
      onLoaded_(std::move(onLoaded)),
      onThumbnail_(std::move(onThumbnail)),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      loadPool_(std::make_unique<WorkerPool>(DefaultThreads(loadThreads))),
      thumbnails_(std::make_unique<ThumbnailMaker>(DefaultThreads(thumbnailSlots))) {
    if (wakeFd_ < 0) {
        support::LogPost(std::string("eventfd failed, the library cannot load files: ") +
                             std::strerror(errno),
                         kLibraryLogTag);
        return;
    }
    wakeNotifier_ = new QSocketNotifier(static_cast<qintptr>(wakeFd_), QSocketNotifier::Read, this);
    QObject::connect(wakeNotifier_, &QSocketNotifier::activated, this, [this] { TakeReports(); });
}

LoadWorkers::~LoadWorkers() {
    Shutdown();
    // No worker is left to write to the descriptor.
    delete wakeNotifier_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LoadWorkers::Shutdown() {
    shutdown_ = true;
    loadPool_->Clear();
    thumbnails_->CancelAll();
    loadPool_->WaitForDone();
    // Loads that ended just now may have queued thumbnails.
    thumbnails_->CancelAll();
    thumbnails_->Wait();
}

bool LoadWorkers::Load(const LoadRequest& request) {
    if (shutdown_ || !Valid()) return false;
    ++loadsInFlight_;
    conservice::Service* service = &service_;
    loadPool_->Submit([this, service, request] { Report(LoadEntry(request, *service)); });
    return true;
}

bool LoadWorkers::Thumbnail(std::uint64_t id, const std::string& input, const std::string& output,
                            std::int64_t durationMs) {
    if (shutdown_ || !Valid()) return false;
    const bool taken =
        thumbnails_->Request(id, input, output, durationMs,
                             [this](const ThumbnailMaker::Outcome& outcome) { Report(outcome); });
    if (taken) ++thumbnailsInFlight_;
    return taken;
}

void LoadWorkers::Report(LoadResult result) {
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        loadReports_.push_back(std::move(result));
    }
    Wake();
}

void LoadWorkers::Report(ThumbnailMaker::Outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        thumbnailReports_.push_back(std::move(outcome));
    }
    Wake();
}

void LoadWorkers::Wake() {
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and then a wake-up is pending anyway.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void LoadWorkers::TakeReports() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    std::vector<LoadResult> loads;
    std::vector<ThumbnailMaker::Outcome> thumbnails;
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        loads.swap(loadReports_);
        thumbnails.swap(thumbnailReports_);
    }
    for (const LoadResult& result : loads) {
        --loadsInFlight_;
        onLoaded_(result);
    }
    for (const ThumbnailMaker::Outcome& outcome : thumbnails) {
        --thumbnailsInFlight_;
        onThumbnail_(outcome);
    }
}

}  // namespace library
