#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library/EntryLoader.h"
#include "library/ThumbnailMaker.h"
#include "library/WorkerPool.h"

class QSocketNotifier;

namespace conservice {
class Service;
}

namespace library {

// The library's background work: loading entries (publish, probe) on a
// bounded pool and thumbnails through a ThumbnailMaker. Workers work on
// copies and hand their reports over under a mutex; the owner's thread takes
// them when an eventfd wakes its event loop, and the reports reach the owner
// there, in the order they came.
class LoadWorkers : public QObject {
public:
    using LoadHandler = std::function<void(const LoadResult&)>;
    using ThumbnailHandler = std::function<void(const ThumbnailMaker::Outcome&)>;

    // Valid() is false when the wake-up descriptor could not be made; the
    // owner must then not start work (nothing would ever report back).
    LoadWorkers(conservice::Service& service, int loadThreads, int thumbnailSlots,
                LoadHandler onLoaded, ThumbnailHandler onThumbnail);
    // Shutdown(), then the descriptor goes.
    ~LoadWorkers() override;

    bool Valid() const { return wakeFd_ >= 0; }

    // False after Shutdown or without a wake-up descriptor.
    bool Load(const LoadRequest& request);
    // False when refused (shut down, or already queued for this id).
    // `durationMs` 0 when unknown.
    bool Thumbnail(std::uint64_t id, const std::string& input, const std::string& output,
                   std::int64_t durationMs);
    void CancelThumbnail(std::uint64_t id) { thumbnails_->Cancel(id); }

    // True while loads or thumbnails are under way or their reports are
    // still to be handled.
    bool Busy() const { return loadsInFlight_ > 0 || thumbnailsInFlight_ > 0; }
    const ThumbnailMaker& thumbnails() const { return *thumbnails_; }

    // Refuses further work, kills the thumbnail children and waits for the
    // workers. Reports not yet taken are dropped.
    void Shutdown();

private:
    void Report(LoadResult result);
    void Report(ThumbnailMaker::Outcome outcome);
    void Wake();
    void TakeReports();

    conservice::Service& service_;
    const LoadHandler onLoaded_;
    const ThumbnailHandler onThumbnail_;
    int loadsInFlight_ = 0;       // loads whose report has not been handled
    int thumbnailsInFlight_ = 0;  // thumbnail requests likewise
    bool shutdown_ = false;

    std::mutex reportsMutex_;
    std::vector<LoadResult> loadReports_;                    // guarded by reportsMutex_
    std::vector<ThumbnailMaker::Outcome> thumbnailReports_;  // guarded by reportsMutex_
    int wakeFd_ = -1;                                        // eventfd
    QSocketNotifier* wakeNotifier_ = nullptr;                // child of this

    std::unique_ptr<WorkerPool> loadPool_;
    std::unique_ptr<ThumbnailMaker> thumbnails_;
};

}  // namespace library
