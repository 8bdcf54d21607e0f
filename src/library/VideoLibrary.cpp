/*
 * Keeps the library's entry list for the UI. It adds entries from the file dialog, from dropped
 * files and from the catalogue, and hands each one to LoadWorkers. The load and thumbnail reports
 * come back by id and are applied here; a report for an id the list no longer holds is cleaned up
 * instead: published data is taken back and an orphan picture is deleted. Every removal goes
 * through RemoveAt, which cancels the entry's thumbnail first. Deleting also unpublishes catalogue
 * records, drops relation pairs and asks the conversion port to release tasks. The UI learns of
 * changes only through the emitted signals.
 */
#include "library/VideoLibrary.h"

#include <unistd.h>

#include "ConService/Service.h"
#include "library/LibraryToasts.h"
#include "library/NativeText.h"
#include "support/LogRecorder.h"

namespace library {

// The worker callbacks capture this, so every report lands in OnLoaded or OnThumbnail of this
// object.
VideoLibrary::VideoLibrary(const Options& options)
    : catalogue_(*options.service),
      relations_(options.relationFile),
      handOff_(entries_, relations_, *this),
      workers_(
          *options.service, options.loadThreads, options.thumbnailSlots,
          [this](const LoadResult& result) { OnLoaded(result); },
          [this](const ThumbnailMaker::Outcome& outcome) { OnThumbnail(outcome); }) {
    handOff_.SetPort(options.port);
}

VideoLibrary::~VideoLibrary() { Shutdown(); }

// --- entries -----------------------------------------------------------------

bool VideoLibrary::ToggleSelected(std::uint64_t id) {
    VideoEntry* entry = entries_.Find(id);
    // An entry that is still loading cannot be toggled; false means nothing changed.
    if (!entry || !entry->ready) return false;
    entry->selected = entry->selected ? 0 : 1;
    EntryChanged(*entry);
    return true;
}

void VideoLibrary::SetSelected(std::uint64_t id, bool selected) {
    if (VideoEntry* entry = entries_.Find(id)) {
        entry->selected = selected ? 1 : 0;
        EntryChanged(*entry);
    }
}

// --- adding ------------------------------------------------------------------

VideoEntry* VideoLibrary::AddEntry(const QString& path) {
    // AddRefusal returns a nonzero toast code for a path that must not be added, and 0 to accept
    // it.
    if (const int refusal = AddRefusal(entries_, path)) {
        Toast(refusal, path);
        return nullptr;
    }
    // Only path and name are set here; the load fills in the probe fields and sets ready.
    VideoEntry& entry = entries_.Append(VS_IDLE);
    entry.path = path;
    entry.name = LastComponent(path);
    return &entry;
}

bool VideoLibrary::AddFromDialog(const QStringList& paths) {
    // The limit is checked once for the whole batch, not before each path.
    if (count() >= kMaxEntries) {
        Toast(kToastLibraryFull, QString());
        return false;
    }
    std::vector<std::uint64_t> added;
    for (const QString& path : paths)
        if (VideoEntry* entry = AddEntry(path)) added.push_back(entry->id);
    // Entries are found again by id once the whole batch has been appended, and only then are
    // their loads started.
    for (std::uint64_t id : added)
        if (VideoEntry* entry = entries_.Find(id)) StartLoad(*entry);
    if (!added.empty()) ListChanged();
    return true;
}

void VideoLibrary::OnDropFiles(const QStringList& paths) {
    // Same test as count() >= kMaxEntries.
    if (count() > kMaxEntries - 1) return;
    bool any = false;
    for (const QString& path : paths) {
        // A path without a video extension gets its own toast and is skipped; the remaining paths
        // are still added.
        if (!HasVideoExtension(path)) {
            Toast(kToastNotVideo, path);
            continue;
        }
        if (VideoEntry* entry = AddEntry(path)) {
            StartLoad(*entry);
            any = true;
        }
    }
    if (any) ListChanged();
}

// List 1 holds sources and list 2 holds converted files. Each source is followed by the converted
// records that share its name, and unmatched converted records go last. Example: sources a, b and
// converted b, c give a, b, b (converted), c (converted).
void VideoLibrary::RebuildFromCatalogue() {
    using Record = CatalogueSync::Record;
    const std::vector<Record> sources = catalogue_.Read(1);
    const std::vector<Record> converted = catalogue_.Read(2);

    std::vector<std::uint64_t> added;
    auto append = [&](const Record& r, int state) {
        VideoEntry& entry = entries_.Append(state);
        entry.path = r.path;
        entry.digest = r.digest;
        entry.name = r.name;
        entry.entryName = r.name;
        entry.published = 1;
        // The thumbnail path comes from the stored digest, so a rebuilt entry can reuse its
        // picture.
        entry.thumbnailPath = catalogue_.ThumbnailPathFor(r.digest);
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
    // Converted records already placed after a matching source are not appended a second time.
    for (const Record& output : converted)
        if (!shown.contains(output.name)) append(output, VS_CONVERTED);

    for (std::uint64_t id : added)
        if (VideoEntry* entry = entries_.Find(id)) StartLoad(*entry);
    ListChanged();
}

// --- loading -----------------------------------------------------------------

void VideoLibrary::StartLoad(VideoEntry& entry) {
    LoadRequest request;
    request.id = entry.id;
    // Workers get UTF-8 copies, never the entry itself.
    request.path = Native(entry.path);
    request.state = entry.state;
    request.published = entry.published;
    request.thumbnailPath = Native(entry.thumbnailPath);
    // The result is ignored; after Shutdown the load is refused and the entry stays not ready.
    workers_.Load(request);
}

void VideoLibrary::OnLoaded(const LoadResult& r) {
    const int index = entries_.IndexOf(r.id);
    if (index < 0) {
        // Removed while it loaded: take back what the load published.
        catalogue_.TakeBack(entries_, r);
        return;
    }
    VideoEntry& entry = entries_.at(index);
    // A load that published the entry brings back its digest and path, and the thumbnail path
    // follows from the digest.
    if (r.publishedNow) {
        entry.digest = FromNative(r.digest);
        entry.path = FromNative(r.path);
        entry.thumbnailPath = catalogue_.ThumbnailPathFor(entry.digest);
    }
    switch (r.kind) {
        case LoadResult::Kind::Missing:
            // savedState remembers the list the entry belonged to, which DeleteSelected uses to
            // unpublish it.
            entry.savedState = entry.state;
            entry.state = VS_MISSING;
            entry.ready = 1;
            // A rebuilt entry still shows the picture it had.
            entry.hasThumbnail = r.thumbnailUsable ? 1 : 0;
            EntryChanged(entry);
            return;
        case LoadResult::Kind::Refused: {
            support::LogPost(Native(entry.path) + " not published: " + r.why, kLibraryLogTag);
            // The path is copied because RemoveAt invalidates the entry reference.
            const QString path = entry.path;
            RemoveAt(index);
            Toast(r.toast, path, FromNative(r.why));
            ListChanged();
            return;
        }
        case LoadResult::Kind::Unreadable:
        case LoadResult::Kind::Ready:
            break;
    }
    // Unreadable and Ready both store the probe fields before they part.
    entry.duration = FromNative(r.probe.Duration);
    entry.fileSize = FromNative(r.probe.FileSize);
    entry.width = FromNative(r.probe.Width);
    entry.height = FromNative(r.probe.Height);
    entry.vrLayout = r.layout;
    entry.ready = 1;
    if (r.kind == LoadResult::Kind::Unreadable) {
        support::LogPost(Native(entry.path) + " has no readable video", kLibraryLogTag);
        const QString name = entry.name;
        const QString path = entry.path;
        // This removes every idle or converted entry with the same name and path, not only the one
        // reported.
        RemoveUnreadable(name, path);
        emit unreadableRemoved(name, path);
        return;
    }
    // A published entry keeps its stored picture when it is usable; any other entry gets a new
    // one.
    if (entry.published && r.thumbnailUsable)
        entry.hasThumbnail = 1;
    else
        StartThumbnail(entry);
    EntryChanged(entry);
}

void VideoLibrary::StartThumbnail(VideoEntry& entry) {
    // Without a digest there is no thumbnail path, so hasThumbnail is left as it is.
    if (entry.digest.isEmpty()) return;
    entry.hasThumbnail = 0;
    // The duration text is parsed and truncated. Text that does not parse gives 0, which the maker
    // treats as an unknown duration.
    workers_.Thumbnail(entry.id, Native(entry.path), Native(entry.thumbnailPath),
                       static_cast<std::int64_t>(entry.duration.toDouble()));
}

void VideoLibrary::OnThumbnail(const ThumbnailMaker::Outcome& outcome) {
    if (outcome.cancelled) return;  // removed, or the library is closing
    const QString output = FromNative(outcome.output);
    VideoEntry* entry = entries_.Find(outcome.id);
    // Entries that share a digest share one picture file, so the file is deleted only if no
    // remaining entry points at it.
    if (!entry) {
        // Its catalogue record went before the picture came: leave no orphan.
        for (int i = 0; i < count(); ++i)
            if (entries_.at(i).thumbnailPath == output) return;
        ::unlink(Native(output).c_str());
        return;
    }
    // A failed outcome also clears a picture shown earlier.
    entry->hasThumbnail = outcome.ok ? 1 : 0;
    if (!outcome.ok)
        support::LogPost(Native(entry->path) + " has no thumbnail: " + outcome.why, kLibraryLogTag);
    EntryChanged(*entry);
}

// --- removing ----------------------------------------------------------------

void VideoLibrary::RemoveAt(int index) {
    const std::uint64_t id = entries_.at(index).id;
    const QString path = entries_.at(index).path;
    // The id and path are copied first. Cancelling before removal makes the pending outcome come
    // back cancelled, and OnThumbnail then ignores it.
    workers_.CancelThumbnail(id);
    entries_.RemoveAt(index);
    emit entryRemoved(path);
}

void VideoLibrary::RemoveUnreadable(const QString& name, const QString& path) {
    bool removed = false;
    // i advances only past kept entries, because a removal shifts the later ones down.
    for (int i = 0; i < count();) {
        VideoEntry& entry = entries_.at(i);
        if (entry.name != name || entry.path != path ||
            (entry.state != VS_IDLE && entry.state != VS_CONVERTED)) {
            ++i;
            continue;
        }
        if (entry.state == VS_IDLE) {
            catalogue_.Unpublish(entries_, entry, 1);
        } else {
            catalogue_.Unpublish(entries_, entry, 2);
            relations_.RemoveFirstTo(entry.path);
        }
        RemoveAt(i);
        removed = true;
    }
    if (removed) ListChanged();
}

// The port answers synchronously and may call back into the library
// meanwhile, so entries are looked up by id again after each call.
void VideoLibrary::DeleteSelected() {
    // Two passes: the first removes every selected entry that is not converting, and the second
    // removes converting ones only when the port releases their task.
    bool removed = false;
    auto removeById = [&](std::uint64_t id) {
        const int index = entries_.IndexOf(id);
        if (index < 0) return;
        RemoveAt(index);
        removed = true;
    };
    ConversionPort* port = handOff_.port();
    for (std::uint64_t id : entries_.SelectedIds()) {
        VideoEntry* entry = entries_.Find(id);
        if (!entry) continue;
        switch (entry->state) {
            case VS_IDLE:
                catalogue_.Unpublish(entries_, *entry, 1);
                break;
            case VS_WAITING:
            case VS_INTERRUPTED: {
                catalogue_.Unpublish(entries_, *entry, 1);
                // The name and path are copied before RemoveTask, which may call back into the
                // library.
                const QString name = TaskName(*entry), path = entry->path;
                if (port) port->RemoveTask(name, path);
                break;
            }
            case VS_CONVERTED:
                catalogue_.Unpublish(entries_, *entry, 2);
                relations_.RemoveFirstTo(entry->path);
                break;
            case VS_MISSING:
                // A missing entry is unpublished from the list it was in before it went missing.
                if (entry->savedState == VS_IDLE) catalogue_.Unpublish(entries_, *entry, 1);
                if (entry->savedState == VS_CONVERTED) {
                    catalogue_.Unpublish(entries_, *entry, 2);
                    relations_.RemoveFirstTo(entry->path);
                }
                break;
            // continue skips removeById, so converting entries survive the first pass.
            default:  // converting: the second pass
                continue;
        }
        removeById(id);
    }
    for (std::uint64_t id : entries_.SelectedIds()) {
        VideoEntry* entry = entries_.Find(id);
        if (!entry || entry->state != VS_CONVERTING) continue;
        catalogue_.Unpublish(entries_, *entry, 1);
        const QString name = TaskName(*entry), path = entry->path;
        // Removed only when the conversion list let go of its task.
        if (port && port->RemoveTask(name, path)) removeById(id);
    }
    if (removed) ListChanged();
}

// Walks the entries in order. Each selected waiting, converting, converted or missing entry emits
// (1, 0). The first other selected entry emits (1, 1) and ends the walk. With no selection, (2, 0)
// is emitted and 0 returned. Example: selected entries converted then idle emit (1, 0), then (1,
// 1), and the call returns 1.
int VideoLibrary::UpdateSelectionState() {
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        const VideoEntry& entry = entries_.at(i);
        if (!entry.selected) continue;
        any = true;
        const int s = entry.state;
        if (s == VS_WAITING || s == VS_CONVERTING || s == VS_CONVERTED || s == VS_MISSING) {
            emit selectionState(1, 0);
            continue;
        }
        emit selectionState(1, 1);
        return 1;
    }
    if (any) return 1;
    emit selectionState(2, 0);
    return 0;
}

// --- telling -----------------------------------------------------------------

void VideoLibrary::Toast(int code, const QString& path, const QString& why) {
    emit toast(code, path, why);
}

void VideoLibrary::EntryChanged(const VideoEntry& entry) { emit entryChanged(entry.id); }

void VideoLibrary::ConversionFinished(const QString& name) { emit conversionFinished(name); }

void VideoLibrary::ListChanged() { emit listChanged(); }

}  // namespace library
