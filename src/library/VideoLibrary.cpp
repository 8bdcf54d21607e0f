#include "library/VideoLibrary.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include "ConService/Service.h"
#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "library/LibraryToasts.h"
#include "platform/CodePage.h"
#include "support/LogRecorder.h"

namespace library {
namespace {

constexpr char kLogTag[] = "VideoWndList";

std::string Native(const QString& text) { return text.toUtf8().toStdString(); }
QString FromNative(const std::string& text) { return QString::fromUtf8(text.c_str()); }

// The last path component. "/" is the only separator here: a "\" is part of
// a file name.
QString LastComponent(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

int DefaultThreads(int wanted) {
    if (wanted > 0) return wanted;
    const int cores = QThread::idealThreadCount();
    return cores > 0 ? cores : 1;
}

}  // namespace

VideoLibrary::VideoLibrary(const Options& options)
    : service_(options.service),
      panel_(options.panel),
      relationFile_(options.relationFile.empty() ? VideoRelationFilePath() : options.relationFile),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      loadPool_(std::make_unique<WorkerPool>(DefaultThreads(options.loadThreads))),
      thumbnails_(std::make_unique<ThumbnailMaker>(DefaultThreads(options.thumbnailSlots))) {
    if (wakeFd_ >= 0) {
        wakeNotifier_ =
            new QSocketNotifier(static_cast<qintptr>(wakeFd_), QSocketNotifier::Read, this);
        QObject::connect(wakeNotifier_, &QSocketNotifier::activated, this,
                         [this] { TakeReports(); });
    } else {
        support::LogPost("eventfd failed: workers cannot report", kLogTag);
    }
    LoadRelations(relationFile_, &relations_);
}

VideoLibrary::~VideoLibrary() {
    Shutdown();
    // No worker is left to write to the descriptor.
    delete wakeNotifier_;
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void VideoLibrary::Shutdown() {
    shutdown_ = true;
    loadPool_->Clear();
    thumbnails_->CancelAll();
    loadPool_->WaitForDone();
    // Loads that ended just now may have queued thumbnails.
    thumbnails_->CancelAll();
    thumbnails_->Wait();
}

// --- entries -----------------------------------------------------------------

const VideoEntry* VideoLibrary::Find(std::uint64_t id) const {
    const int index = IndexOf(id);
    return index < 0 ? nullptr : entries_[static_cast<std::size_t>(index)].get();
}

VideoEntry* VideoLibrary::FindMutable(std::uint64_t id) {
    const int index = IndexOf(id);
    return index < 0 ? nullptr : entries_[static_cast<std::size_t>(index)].get();
}

int VideoLibrary::IndexOf(std::uint64_t id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->id == id) return static_cast<int>(i);
    return -1;
}

VideoEntry& VideoLibrary::NewEntry(int state) {
    auto entry = std::make_unique<VideoEntry>();
    entry->id = nextId_++;
    entry->state = state;
    entries_.push_back(std::move(entry));
    return *entries_.back();
}

bool VideoLibrary::Busy() const { return loadsInFlight_ > 0 || thumbnailsInFlight_ > 0; }

bool VideoLibrary::ToggleSelected(std::uint64_t id) {
    VideoEntry* entry = FindMutable(id);
    if (!entry || !entry->ready) return false;
    entry->selected = entry->selected ? 0 : 1;
    Changed(*entry);
    return true;
}

void VideoLibrary::SetSelected(std::uint64_t id, bool selected) {
    if (VideoEntry* entry = FindMutable(id)) {
        entry->selected = selected ? 1 : 0;
        Changed(*entry);
    }
}

// --- adding ------------------------------------------------------------------

bool VideoLibrary::HasVideoExtension(const QString& path) {
    static const QStringList kAccepted = {"mp4",  "MP4", "mkv",  "MKV",  "flv", "FLV", "rmvb",
                                          "RMVB", "rm",  "RM",   "mov",  "MOV", "wmv", "WMV",
                                          "avi",  "AVI", "mpeg", "MPEG", "3gp", "3GP"};
    const int dot = path.lastIndexOf('.');
    return dot >= 0 && kAccepted.contains(path.mid(dot + 1), Qt::CaseSensitive);
}

VideoEntry* VideoLibrary::AddEntry(const QString& path) {
    const QString name = LastComponent(path);
    if (name.size() > kMaxNameLength) {
        PostToast(kToastNameTooLong, path);
        return nullptr;
    }
    for (const auto& entry : entries_) {
        if (entry->path == path) {
            PostToast(kToastFileExists, path);
            return nullptr;
        }
    }
    VideoEntry& entry = NewEntry(VS_IDLE);
    entry.path = path;
    entry.name = name;
    return &entry;
}

bool VideoLibrary::AddFromDialog(const QStringList& paths) {
    if (count() >= kMaxEntries) {
        PostToast(kToastLibraryFull, QString());
        return false;
    }
    std::vector<std::uint64_t> added;
    for (const QString& path : paths)
        if (VideoEntry* entry = AddEntry(path)) added.push_back(entry->id);
    for (std::uint64_t id : added) StartLoad(*FindMutable(id));
    if (!added.empty()) ListChanged();
    return true;
}

void VideoLibrary::OnDropFiles(const QStringList& paths) {
    if (count() > kMaxEntries - 1) return;
    bool any = false;
    for (const QString& path : paths) {
        if (!HasVideoExtension(path)) {
            PostToast(kToastNotVideo, path);
            continue;
        }
        if (VideoEntry* entry = AddEntry(path)) {
            StartLoad(*entry);
            any = true;
        }
    }
    if (any) ListChanged();
}

void VideoLibrary::RebuildFromCatalogue() {
    struct Record {
        QString name, digest, path;
    };
    auto readList = [this](int list) {
        std::vector<Record> records;
        conservice::Service::FileInfo info;
        // The cursor may stand anywhere: run it to the end, then walk the list.
        while (service_->NextFile(list, &info)) {
        }
        while (service_->NextFile(list, &info)) {
            const auto name = platform::NarrowToNative(info.name);
            const auto path = platform::NarrowToNative(info.path);
            if (!name || !path) {
                support::LogPost("record not readable in the narrow code page: " + info.digest,
                                 kLogTag);
                continue;
            }
            records.push_back({FromNative(*name), FromNative(info.digest), FromNative(*path)});
        }
        return records;
    };
    const std::vector<Record> sources = readList(1);
    const std::vector<Record> converted = readList(2);

    std::vector<std::uint64_t> added;
    auto append = [&](const Record& r, int state) {
        VideoEntry& entry = NewEntry(state);
        entry.path = r.path;
        entry.digest = r.digest;
        entry.name = r.name;
        entry.entryName = r.name;
        entry.published = 1;
        entry.thumbnailPath = ThumbnailPathFor(r.digest);
        added.push_back(entry.id);
    };
    QStringList shown;
    for (const Record& source : sources) {
        append(source, VS_IDLE);
        for (const Record& output : converted) {
            if (output.name != source.name) continue;
            append(output, VS_CONVERTED);
            shown.push_back(source.name);
        }
    }
    for (const Record& output : converted)
        if (!shown.contains(output.name)) append(output, VS_CONVERTED);

    for (std::uint64_t id : added) StartLoad(*FindMutable(id));
    ListChanged();
}

// --- loading -----------------------------------------------------------------

void VideoLibrary::StartLoad(VideoEntry& entry) {
    if (shutdown_) return;
    LoadRequest request;
    request.id = entry.id;
    request.path = Native(entry.path);
    request.state = entry.state;
    request.published = entry.published;
    request.thumbnailPath = Native(entry.thumbnailPath);
    ++loadsInFlight_;
    conservice::Service* service = service_;
    loadPool_->Submit([this, service, request] { Report(LoadEntry(request, *service)); });
}

void VideoLibrary::Report(LoadResult result) {
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        loadReports_.push_back(std::move(result));
    }
    Wake();
}

void VideoLibrary::Report(ThumbnailMaker::Outcome outcome) {
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        thumbnailReports_.push_back(std::move(outcome));
    }
    Wake();
}

void VideoLibrary::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void VideoLibrary::TakeReports() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
    std::vector<LoadResult> loads;
    std::vector<ThumbnailMaker::Outcome> thumbnails;
    {
        std::lock_guard<std::mutex> lock(reportsMutex_);
        loads.swap(loadReports_);
        thumbnails.swap(thumbnailReports_);
    }
    for (const LoadResult& result : loads) OnLoaded(result);
    for (const ThumbnailMaker::Outcome& outcome : thumbnails) OnThumbnail(outcome);
}

void VideoLibrary::OnLoaded(const LoadResult& r) {
    --loadsInFlight_;
    const int index = IndexOf(r.id);
    if (index < 0) {
        // Removed while it loaded: take back what the load published.
        if (r.publishedNow && !IsPublishedElsewhere(FromNative(r.path), r.list))
            service_->RemoveFile(r.list, r.narrowPath);
        return;
    }
    VideoEntry& entry = *entries_[static_cast<std::size_t>(index)];
    if (r.publishedNow) {
        entry.digest = FromNative(r.digest);
        entry.path = FromNative(r.path);
        entry.thumbnailPath = ThumbnailPathFor(entry.digest);
    }
    switch (r.kind) {
        case LoadResult::Kind::Missing:
            entry.savedState = entry.state;
            entry.state = VS_MISSING;
            entry.ready = 1;
            // A rebuilt entry still shows the picture it had.
            entry.hasThumbnail = r.thumbnailUsable ? 1 : 0;
            Changed(entry);
            return;
        case LoadResult::Kind::Refused: {
            support::LogPost(Native(entry.path) + " not published: " + r.why, kLogTag);
            const QString path = entry.path;
            RemoveAt(index);
            PostToast(r.toast, path, FromNative(r.why));
            ListChanged();
            return;
        }
        case LoadResult::Kind::Unreadable:
        case LoadResult::Kind::Ready:
            break;
    }
    entry.duration = FromNative(r.probe.Duration);
    entry.fileSize = FromNative(r.probe.FileSize);
    entry.width = FromNative(r.probe.Width);
    entry.height = FromNative(r.probe.Height);
    entry.ready = 1;
    if (r.kind == LoadResult::Kind::Unreadable) {
        support::LogPost(Native(entry.path) + " has no readable video", kLogTag);
        if (!panel_) {
            RemoveUnreadable(entry.name, entry.path);
            return;
        }
        auto notice = std::make_unique<messages::AppMessage>(messages::WM_VIDEO_TILE_NOTICE);
        notice->wText = entry.name;
        notice->lText = entry.path;
        messages::PostAppMessage(panel_, std::move(notice));
        Changed(entry);
        return;
    }
    if (entry.published && r.thumbnailUsable)
        entry.hasThumbnail = 1;
    else
        StartThumbnail(entry);
    Changed(entry);
}

QString VideoLibrary::ThumbnailPathFor(const QString& digest) const {
    return FromNative(service_->FileRoot()) + "/image/" + digest + ".jpg";
}

void VideoLibrary::StartThumbnail(VideoEntry& entry) {
    if (shutdown_ || entry.digest.isEmpty()) return;
    entry.hasThumbnail = 0;
    const bool taken =
        thumbnails_->Request(entry.id, Native(entry.path), Native(entry.thumbnailPath),
                             static_cast<std::int64_t>(entry.duration.toDouble()),
                             [this](const ThumbnailMaker::Outcome& outcome) { Report(outcome); });
    if (taken) ++thumbnailsInFlight_;
}

void VideoLibrary::OnThumbnail(const ThumbnailMaker::Outcome& outcome) {
    const QString output = FromNative(outcome.output);
    --thumbnailsInFlight_;
    VideoEntry* entry = FindMutable(outcome.id);
    if (outcome.cancelled) return;  // removed, or the library is closing
    if (!entry) {
        // Its catalogue record went before the picture came: leave no orphan.
        bool used = false;
        for (const auto& other : entries_) used = used || other->thumbnailPath == output;
        if (!used) ::unlink(Native(output).c_str());
        return;
    }
    entry->hasThumbnail = outcome.ok ? 1 : 0;
    if (!outcome.ok)
        support::LogPost(Native(entry->path) + " has no thumbnail: " + outcome.why, kLogTag);
    Changed(*entry);
}

// --- removing ----------------------------------------------------------------

void VideoLibrary::Unpublish(const VideoEntry& entry, int list) {
    // Another entry of the same file (a converted file shown behind two
    // sources of its name) still needs the record.
    for (const auto& other : entries_)
        if (other.get() != &entry && other->path == entry.path && !other->digest.isEmpty() &&
            CatalogueListFor(other->state == VS_MISSING ? other->savedState : other->state) ==
                list)
            return;
    const auto narrow = platform::NativeToNarrow(Native(entry.path));
    if (narrow) service_->RemoveFile(list, *narrow);
}

bool VideoLibrary::IsPublishedElsewhere(const QString& path, int list) const {
    for (const auto& entry : entries_)
        if (entry->path == path && !entry->digest.isEmpty() &&
            CatalogueListFor(entry->state == VS_MISSING ? entry->savedState : entry->state) == list)
            return true;
    return false;
}

void VideoLibrary::RemoveFirstRelationTo(const QString& targetPath) {
    for (auto it = relations_.begin(); it != relations_.end(); ++it) {
        if (it->targetPath == targetPath) {
            relations_.erase(it);
            break;
        }
    }
    SaveRelations();
}

bool VideoLibrary::SaveRelations() {
    std::string error;
    if (library::SaveRelations(relationFile_, relations_, &error)) return true;
    support::LogPost("cannot write " + relationFile_ + ": " + error, kLogTag);
    return false;
}

void VideoLibrary::RemoveAt(int index) {
    const std::uint64_t id = entries_[static_cast<std::size_t>(index)]->id;
    const QString path = entries_[static_cast<std::size_t>(index)]->path;
    thumbnails_->Cancel(id);
    entries_.erase(entries_.begin() + index);
    auto removed = std::make_unique<messages::AppMessage>(messages::WM_VIDEO_REMOVED);
    removed->lText = path;
    messages::PostAppMessage(panel_, std::move(removed));
}

void VideoLibrary::RemoveUnreadable(const QString& name, const QString& path) {
    bool removed = false;
    for (int i = 0; i < count();) {
        VideoEntry& entry = *entries_[static_cast<std::size_t>(i)];
        if (entry.name != name || entry.path != path ||
            (entry.state != VS_IDLE && entry.state != VS_CONVERTED)) {
            ++i;
            continue;
        }
        if (entry.state == VS_IDLE) {
            Unpublish(entry, 1);
        } else {
            Unpublish(entry, 2);
            RemoveFirstRelationTo(entry.path);
        }
        RemoveAt(i);
        removed = true;
    }
    if (removed) ListChanged();
}

std::vector<std::uint64_t> VideoLibrary::SelectedIds() const {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : entries_)
        if (entry->selected) ids.push_back(entry->id);
    return ids;
}

// The panel answers sent messages synchronously and may call back into the
// library meanwhile, so entries are looked up by id again after each one.
void VideoLibrary::DeleteSelected() {
    bool removed = false;
    auto removeById = [&](std::uint64_t id) {
        const int index = IndexOf(id);
        if (index < 0) return;
        RemoveAt(index);
        removed = true;
    };
    for (std::uint64_t id : SelectedIds()) {
        VideoEntry* entry = FindMutable(id);
        if (!entry) continue;
        switch (entry->state) {
            case VS_IDLE:
                Unpublish(*entry, 1);
                break;
            case VS_WAITING:
            case VS_INTERRUPTED:
                Unpublish(*entry, 1);
                SendToPanel(messages::WM_DELETE_TASK, 0, 0, TaskName(*entry), entry->path);
                break;
            case VS_CONVERTED:
                Unpublish(*entry, 2);
                RemoveFirstRelationTo(entry->path);
                break;
            case VS_MISSING:
                if (entry->savedState == VS_IDLE) Unpublish(*entry, 1);
                if (entry->savedState == VS_CONVERTED) {
                    Unpublish(*entry, 2);
                    RemoveFirstRelationTo(entry->path);
                }
                break;
            default:  // converting: the second pass
                continue;
        }
        removeById(id);
    }
    for (std::uint64_t id : SelectedIds()) {
        VideoEntry* entry = FindMutable(id);
        if (!entry || entry->state != VS_CONVERTING) continue;
        Unpublish(*entry, 1);
        // Removed only when the conversion list let go of its task.
        if (SendToPanel(messages::WM_DELETE_TASK, 0, 0, TaskName(*entry), entry->path) == 1)
            removeById(id);
    }
    if (removed) ListChanged();
}

int VideoLibrary::UpdateSelectionState() {
    bool any = false;
    for (const auto& entry : entries_) {
        if (!entry->selected) continue;
        any = true;
        const int s = entry->state;
        if (s == VS_WAITING || s == VS_CONVERTING || s == VS_CONVERTED || s == VS_MISSING) {
            SendToPanel(messages::WM_SELECTION_STATE, 1, 0);
            continue;
        }
        SendToPanel(messages::WM_SELECTION_STATE, 1, 1);
        return 1;
    }
    if (any) return 1;
    SendToPanel(messages::WM_SELECTION_STATE, 2, 0);
    return 0;
}

// --- messages ----------------------------------------------------------------

void VideoLibrary::PostToast(int code, const QString& path, const QString& why) {
    auto toast = std::make_unique<messages::AppMessage>(messages::WM_SHOW_TOAST, code, 0);
    toast->wText = why;
    toast->lText = path;
    messages::PostAppMessage(panel_, std::move(toast));
}

qint64 VideoLibrary::SendToPanel(int message, qint64 wParam, qint64 lParam, const QString& wText,
                                 const QString& lText) {
    if (!panel_) return 0;
    messages::AppMessage sent(message, wParam, lParam);
    sent.wText = wText;
    sent.lText = lText;
    QCoreApplication::sendEvent(panel_, &sent);
    return sent.result;
}

void VideoLibrary::Changed(const VideoEntry& entry) {
    if (view_) view_->EntryChanged(entry.id);
}

void VideoLibrary::ListChanged() {
    if (view_) view_->ListChanged();
}

}  // namespace library
