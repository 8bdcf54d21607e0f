/*
 * Hands the selected library entries to the conversion port as requests, and turns the port's task
 * events back into entry states. ConvertSelected walks a snapshot of selected ids. It drops
 * converted, missing and already-converted sources, and settles output-name clashes through the
 * optional question. Each entry it processes is deselected, unless the entry vanished or the user
 * cancelled. OnTaskEvent maps event kinds to the state of the first matching source entry. A
 * Finished event resets the source, inserts a converted entry, records the source-output relation
 * and then notifies the host.
 */
#include "library/ConversionHandOff.h"

#include "library/ConversionPort.h"
#include "library/EntryList.h"
#include "library/NativeText.h"
#include "library/RelationStore.h"
#include "platform/FileSystem.h"
#include "support/LogRecorder.h"
#include "transcode/OutputNaming.h"

namespace library {
namespace {

// Highest n tried for "name(n).ext"; past it MakeUniqueName gives up.
constexpr int kUniqueNameLimit = 999;

bool Exists(const QString& path) { return platform::PathExists(Native(path)); }

// The clash dialog shows at most 10 code units of a name.
QString ShownName(const QString& name) {
    // A 14-unit name shows as its first 10 units plus "..."; a name of exactly 10 units is shown
    // whole.
    return name.size() > 10 ? name.left(10) + QStringLiteral("...") : name;
}

}  // namespace

bool ConversionHandOff::OutputExists(const VideoEntry& entry) const {
    // With no entry name there is no output path to test; ConvertSelected copies name into
    // entryName before calling this.
    if (entry.entryName.isEmpty()) return false;
    return Exists(transcode::TargetPathFor(transcode::OutputFolder(), entry.entryName));
}

QString ConversionHandOff::MakeUniqueName(const QString& name) const {
    // The last dot splits off the extension, so "a.b.mp4" gives base "a.b" and ext ".mp4"; with no
    // dot the whole name is the base and "(n)" goes at its end.
    const int dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    const QString folder = transcode::OutputFolder();
    for (int n = 1; n <= kUniqueNameLimit; ++n) {
        // For "clip.mp4" the first try is "clip(1).mp4", tested as a target path in the output
        // folder rather than as a bare name.
        const QString candidate = base + QStringLiteral("(%1)").arg(n) + ext;
        if (!Exists(transcode::TargetPathFor(folder, candidate))) return candidate;
    }
    // Every numbered name is taken: no name is better than overwriting one.
    return QString();
}

// Looks the entry up by id because a pointer held by the caller may be stale after a dialog or
// port call; an entry that has gone is ignored.
void ConversionHandOff::Deselect(std::uint64_t id) {
    if (VideoEntry* e = entries_.Find(id)) {
        e->selected = 0;
        host_.EntryChanged(*e);
    }
}

int ConversionHandOff::ConvertSelected() {
    int handed = 0;
    // The clash question (a modal dialog) and the port run synchronously and
    // may change the library meanwhile: entries are looked up by id again
    // after each of them.
    for (std::uint64_t id : entries_.SelectedIds()) {
        VideoEntry* entry = entries_.Find(id);
        // An entry removed or deselected by a callback since the snapshot was taken is skipped.
        if (!entry || !entry->selected) continue;
        if (entry->state == VS_CONVERTED || entry->state == VS_MISSING) {
            Deselect(id);
            continue;
        }
        // entryName is reset to the display name on each run and any earlier unique name is
        // cleared, so a clash is judged afresh.
        entry->entryName = entry->name;
        entry->outputName.clear();
        // A source already recorded in the relation store as converted is not handed over again.
        if (relations_.IsConverted(entry->path)) {
            Deselect(id);
            continue;
        }
        if (OutputExists(*entry)) {
            // Without a question object a clash counts as Skip.
            const int answer =
                question_ ? question_->Ask(ShownName(entry->name)) : NameClashQuestion::kSkip;
            // Cancel ends the whole command and leaves this entry and the later ones selected.
            if (answer == NameClashQuestion::kCancel) return 0;
            entry = entries_.Find(id);
            if (!entry) continue;
            if (answer == NameClashQuestion::kSkip) {
                Deselect(id);
                continue;
            }
            // Continue converts under a free numbered name instead of overwriting the existing
            // output.
            if (answer == NameClashQuestion::kContinue) {
                entry->outputName = MakeUniqueName(entry->name);
                if (entry->outputName.isEmpty()) {
                    support::LogPost("no free output name for " + Native(entry->name),
                                     kLibraryLogTag);
                    Deselect(id);
                    continue;
                }
            }
        } else if (Exists(entry->path) && port_ &&
                   port_->HasActiveTask(entry->entryName, entry->path)) {
            // There is no clash, but the list already holds a live task for this name and path.
            Deselect(id);
            continue;
        }
        // Looked up again since the dialog above may have changed the list.
        entry = entries_.Find(id);
        if (!entry) continue;
        if (!Exists(entry->path)) {
            // The state held before going missing is kept in savedState, which
            // IsPublishedElsewhere and the event handlers read in place of VS_MISSING.
            entry->savedState = entry->state;
            entry->state = VS_MISSING;
            Deselect(id);
            continue;
        }
        ConversionRequest request;
        request.path = entry->path;
        request.thumbnailPath = entry->thumbnailPath;
        request.name = TaskName(*entry);
        request.fileSize = entry->fileSize;
        request.duration = entry->duration;
        request.width = entry->width;
        request.height = entry->height;
        // Without a port the entry is still deselected but not counted.
        if (port_) {
            port_->Enqueue(request);
            ++handed;
        }
        Deselect(id);
    }
    // The count collapses to the 1 or 0 that the command reports.
    return handed > 0 ? 1 : 0;
}

void ConversionHandOff::OnTaskEvent(const transcode::TaskEvent& event) {
    using Kind = transcode::TaskEvent::Kind;
    // Finished carries an output path and adds an entry, so it takes its own route.
    if (event.kind == Kind::Finished) {
        OnFinished(event.sourcePath, event.outputPath);
        return;
    }
    int state;
    switch (event.kind) {
        case Kind::Removed:
        case Kind::Failed:
            state = VS_IDLE;
            break;
        case Kind::Waiting:
            state = VS_WAITING;
            break;
        case Kind::Started:
            state = VS_CONVERTING;
            break;
        case Kind::Interrupted:
            state = VS_INTERRUPTED;
            break;
        // Other kinds change no state.
        default:
            return;
    }
    // Only the first matching entry of the event's path changes; other entries of that path keep
    // their state.
    for (int i = 0; i < entries_.count(); ++i) {
        VideoEntry& entry = entries_.at(i);
        // A finished task's path is its converted file: the converted entry
        // of that path keeps its state.
        if (entry.path != event.path || entry.state == VS_CONVERTED ||
            (entry.state == VS_MISSING && entry.savedState == VS_CONVERTED))
            continue;
        entry.state = state;
        // runningShown follows Waiting and Started; the other kinds leave it as it was.
        if (event.kind == Kind::Waiting) entry.runningShown = false;
        if (event.kind == Kind::Started) entry.runningShown = true;
        host_.EntryChanged(entry);
        return;
    }
}

void ConversionHandOff::OnFinished(const QString& sourcePath, const QString& outputPath) {
    // The source goes back to idle whether or not the result can be shown.
    std::uint64_t sourceId = 0;
    for (int i = 0; i < entries_.count(); ++i) {
        VideoEntry& entry = entries_.at(i);
        if (entry.path == sourcePath && entry.state != VS_CONVERTED &&
            !(entry.state == VS_MISSING && entry.savedState == VS_CONVERTED)) {
            entry.state = VS_IDLE;
            entry.runningShown = false;
            sourceId = entry.id;
            break;
        }
    }
    // An empty output path means there is no converted file to show, so only the source is
    // redrawn.
    if (outputPath.isEmpty()) {
        if (const VideoEntry* source = entries_.Find(sourceId)) host_.EntryChanged(*source);
        return;
    }
    // The name is the text after the last "/"; with no "/", lastIndexOf gives -1 and the whole
    // path is kept.
    const QString name = outputPath.mid(outputPath.lastIndexOf('/') + 1);
    // The converted entry goes behind the first entry of its name.
    int after = -1;
    for (int i = 0; i < entries_.count(); ++i) {
        if (entries_.at(i).entryName == name) {
            after = i;
            break;
        }
    }
    std::uint64_t namedId = 0;
    if (after >= 0) {
        VideoEntry& named = entries_.at(after);
        named.state = VS_IDLE;
        named.runningShown = false;
        namedId = named.id;
    }
    // InsertAfter places the entry at after + 1, so for a name first found at index 3 the
    // converted entry becomes index 4; with no such name it goes last.
    VideoEntry& converted =
        after >= 0 ? entries_.InsertAfter(after, VS_CONVERTED) : entries_.Append(VS_CONVERTED);
    converted.path = outputPath;
    converted.name = name;
    // Host calls may remove entries, so the later steps go by id rather than by this reference.
    const std::uint64_t id = converted.id;
    relations_.Add({sourcePath, outputPath});
    // The list is complete before anyone is told: a listener may act on the
    // library and change it.
    if (VideoEntry* entry = entries_.Find(id)) host_.StartLoad(*entry);
    if (const VideoEntry* source = entries_.Find(sourceId)) host_.EntryChanged(*source);
    // Skipped when the named entry is the source, which was already redrawn.
    if (const VideoEntry* named = entries_.Find(namedId); named && namedId != sourceId)
        host_.EntryChanged(*named);
    host_.ConversionFinished(name);
    host_.ListChanged();
}

}  // namespace library
