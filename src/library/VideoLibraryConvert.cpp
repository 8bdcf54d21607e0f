// The library's side of conversions: handing the selection to the conversion
// list, and following what the list reports about its tasks.
#include <QCoreApplication>

#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "library/ConversionRequest.h"
#include "library/VideoLibrary.h"
#include "platform/FileSystem.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "transcode/ConvertEvents.h"

namespace library {
namespace {

constexpr char kLogTag[] = "VideoWndList";
// MakeUniqueName tries the suffixes (1) through (999) before giving up.
constexpr int kUniqueNameLimit = 999;

std::string Native(const QString& text) { return text.toUtf8().toStdString(); }

bool Exists(const QString& path) { return platform::PathExists(Native(path)); }

// The clash dialog shows at most 10 code units of a name.
QString ShownName(const QString& name) {
    // A 21-unit name such as "AVeryLongVideoName.mp" shows as "AVeryLongV..."; names of 10 units
    // or fewer are shown whole.
    return name.size() > 10 ? name.left(10) + QStringLiteral("...") : name;
}

}  // namespace

// The configured convert path, or the converted-files directory when that setting is empty.
QString VideoLibrary::OutputFolder() {
    std::string folder = support::GetConvertPath();
    if (folder.empty()) folder = support::GetConvertedDir();
    return QString::fromUtf8(folder.c_str());
}

// "clip.avi" gives "clip.mp4", "clip" gives "clip.mp4", "clip.MP4" stays as is, and "clip.Mp4"
// becomes "clip.mp4", since only the exact "mp4" and "MP4" extensions are kept.
QString VideoLibrary::OutputFileName(const QString& taskName) {
    const int dot = taskName.lastIndexOf('.');
    if (dot < 0) return taskName + QStringLiteral(".mp4");
    const QString ext = taskName.mid(dot + 1);
    if (ext == QStringLiteral("mp4") || ext == QStringLiteral("MP4")) return taskName;
    return taskName.left(dot + 1) + QStringLiteral("mp4");
}

// A path counts as converted when any relation names it as its source, found by a linear walk over
// every relation.
bool VideoLibrary::IsConverted(const QString& path) const {
    for (const VideoRelation& relation : relations_)
        if (relation.sourcePath == path) return true;
    return false;
}

bool VideoLibrary::OutputExists(const VideoEntry& entry) const {
    // entryName is set by ConvertSelected; while it is empty no output name can be formed, so no
    // clash is reported.
    if (entry.entryName.isEmpty()) return false;
    return Exists(OutputFolder() + "/" + OutputFileName(entry.entryName));
}

// The number goes before the last dot: "movie.avi" tries "movie(1).avi", "movie(2).avi" and so on.
// Each candidate is checked under its .mp4 output name ("movie(1).mp4") in the output folder, and
// the first absent one is returned.
QString VideoLibrary::MakeUniqueName(const QString& name) const {
    const int dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString folder = OutputFolder() + "/";
    for (int n = 1; n <= kUniqueNameLimit; ++n) {
        const QString candidate = base + QStringLiteral("(%1)").arg(n) + ext;
        if (!Exists(folder + OutputFileName(candidate))) return candidate;
    }
    // Every numbered name is taken: no name is better than overwriting one.
    return QString();
}

// Each visited entry ends unticked whether or not it was handed on. The result is 1 when at least
// one request reached the panel, else 0. A cancel in the clash dialog returns 0 at once, even
// after earlier hand-overs, and leaves the entries not yet visited ticked.
int VideoLibrary::ConvertSelected() {
    int handed = 0;
    // The clash question (a modal dialog) and the panel's handling of
    // WM_VIDEO_INFO run synchronously and may change the library meanwhile:
    // entries are looked up by id again after each of them.
    for (std::uint64_t id : SelectedIds()) {
        VideoEntry* entry = FindMutable(id);
        if (!entry || !entry->selected) continue;
        // skip looks the entry up by id again, because the pointer may be stale after a dialog or
        // a panel message.
        auto skip = [this, id] {
            if (VideoEntry* e = FindMutable(id)) {
                e->selected = 0;
                Changed(*e);
            }
        };
        // Converted outputs and entries marked missing are never converted again.
        if (entry->state == VS_CONVERTED || entry->state == VS_MISSING) {
            skip();
            continue;
        }
        // The task runs under the entry's current name; clearing outputName drops a numbered name
        // left from an earlier attempt.
        entry->entryName = entry->name;
        entry->outputName.clear();
        // A source that already has a relation is skipped.
        if (IsConverted(entry->path)) {
            skip();
            continue;
        }
        if (OutputExists(*entry)) {
            // With no clash question set, a clash counts as skip.
            const int answer = clashQuestion_ ? clashQuestion_->Ask(ShownName(entry->name))
                                              : NameClashQuestion::kSkip;
            if (answer == NameClashQuestion::kCancel) return 0;
            // The modal dialog may have removed the entry meanwhile.
            entry = FindMutable(id);
            if (!entry) continue;
            if (answer == NameClashQuestion::kSkip) {
                skip();
                continue;
            }
            if (answer == NameClashQuestion::kContinue) {
                // Only kContinue takes a numbered name; any other answer goes on with outputName
                // empty.
                entry->outputName = MakeUniqueName(entry->name);
                if (entry->outputName.isEmpty()) {
                    support::LogPost("no free output name for " + Native(entry->name), kLogTag);
                    skip();
                    continue;
                }
            }
        } else if (Exists(entry->path) && taskLookup_ &&
                   taskLookup_->HasActiveTask(entry->entryName, entry->path)) {
            // An existing source that the conversion list already has an active task for, under
            // the same name, is not queued twice.
            skip();
            continue;
        }
        if (!Exists(entry->path)) {
            // The earlier state is kept in savedState; OnQueueStatus reads it to tell a missing
            // converted file from a missing source.
            entry->savedState = entry->state;
            entry->state = VS_MISSING;
            skip();
            continue;
        }
        // The request moves into the message, which owns it; sendEvent runs the panel's handler
        // before returning. Without a panel nothing is counted, but the entry is still unticked
        // below.
        auto request = std::make_unique<ConversionRequest>();
        request->path = entry->path;
        request->thumbnailPath = entry->thumbnailPath;
        request->name = TaskName(*entry);
        request->fileSize = entry->fileSize;
        request->duration = entry->duration;
        request->width = entry->width;
        request->height = entry->height;
        if (panel_) {
            messages::AppMessage message(messages::WM_VIDEO_INFO, 0, 0);
            message.setPayload(std::move(request));
            QCoreApplication::sendEvent(panel_, &message);
            ++handed;
        }
        skip();
    }
    return handed > 0 ? 1 : 0;
}

// A finish adds an entry for the converted file; the other codes set the state of the entry whose
// path is the source.
void VideoLibrary::OnQueueStatus(int code, const QString& sourcePath, const QString& outputPath) {
    if (code == transcode::kConvertFinished) {
        // A finish without an output path changes nothing.
        if (outputPath.isEmpty()) return;
        // The name is the last "/" separated part of the output path.
        const QString name = outputPath.mid(outputPath.lastIndexOf('/') + 1);
        auto converted = std::make_unique<VideoEntry>();
        converted->id = nextId_++;
        converted->state = VS_CONVERTED;
        converted->path = outputPath;
        converted->name = name;
        const std::uint64_t id = converted->id;
        auto after = entries_.end();
        // The converted entry goes right after the first entry whose entryName equals the output's
        // file name; with no match it is appended at the end.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->entryName == name) {
                after = it;
                break;
            }
        }
        // The list is complete before anyone is told: an observer may act on
        // the library and change it.
        std::uint64_t sourceId = 0;
        if (after != entries_.end()) {
            VideoEntry& source = **after;
            source.state = VS_IDLE;
            source.runningShown = false;
            sourceId = source.id;
            entries_.insert(after + 1, std::move(converted));
        } else {
            entries_.push_back(std::move(converted));
        }
        // The relation is saved before the load starts, so IsConverted already holds for the
        // source.
        relations_.push_back({sourcePath, outputPath});
        SaveRelations();
        // StartLoad and the listeners may change the list, so entries are looked up by id.
        if (VideoEntry* entry = FindMutable(id)) StartLoad(*entry);
        if (const VideoEntry* source = Find(sourceId)) Changed(*source);
        if (view_) view_->ConversionFinished(name);
        ListChanged();
        return;
    }

    int state;
    switch (code) {
        case transcode::kConvertFinishedForLibrary:
        case transcode::kConvertStopped:
        case transcode::kConvertFailed:
            state = VS_IDLE;
            break;
        case transcode::kConvertWaiting:
            state = VS_WAITING;
            break;
        case transcode::kConvertStarted:
            state = VS_CONVERTING;
            break;
        case transcode::kConvertInterrupted:
            state = VS_INTERRUPTED;
            break;
        // Any other code is ignored.
        default:
            return;
    }
    // Only the first matching entry is updated.
    for (const auto& entry : entries_) {
        // A finished task's path is its converted file: the converted entry
        // of that path keeps its state.
        if (entry->path != sourcePath || entry->state == VS_CONVERTED ||
            (entry->state == VS_MISSING && entry->savedState == VS_CONVERTED))
            continue;
        entry->state = state;
        // Waiting clears runningShown and started sets it; the other codes leave it as it is.
        if (code == transcode::kConvertWaiting) entry->runningShown = false;
        if (code == transcode::kConvertStarted) entry->runningShown = true;
        Changed(*entry);
        return;
    }
}

}  // namespace library
