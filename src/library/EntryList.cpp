/*
 * Keeps entries as owned heap objects in grid order, so references stay valid when other entries
 * are inserted or removed. It finds them by linear scans over id, digest or path. Ids come from a
 * counter that starts at 1 and only increases. IsPublishedElsewhere reads a missing entry's saved
 * state to decide which catalogue list its record sits in.
 */
#include "library/EntryList.h"

namespace library {

int EntryList::IndexOf(std::uint64_t id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->id == id) return static_cast<int>(i);
    return -1;
}

VideoEntry* EntryList::Find(std::uint64_t id) {
    const int index = IndexOf(id);
    // at() is unchecked, so IndexOf's -1 is turned into null here.
    return index < 0 ? nullptr : &at(index);
}

const VideoEntry* EntryList::Find(std::uint64_t id) const {
    const int index = IndexOf(id);
    return index < 0 ? nullptr : &at(index);
}

const VideoEntry* EntryList::FindByDigest(const QString& digest) const {
    // Without this check an empty digest would match every entry whose digest is empty.
    if (digest.isEmpty()) return nullptr;
    for (const auto& entry : entries_)
        if (entry->digest == digest) return entry.get();
    return nullptr;
}

VideoEntry& EntryList::Insert(std::size_t at, int state) {
    auto entry = std::make_unique<VideoEntry>();
    // The first entry gets id 1 and the next gets 2, and an id is not given out again after its
    // entry is removed.
    entry->id = nextId_++;
    entry->state = state;
    // The reference is taken before the move; it stays valid because the object itself lives on
    // the heap.
    VideoEntry& added = *entry;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return added;
}

VideoEntry& EntryList::Append(int state) { return Insert(entries_.size(), state); }

VideoEntry& EntryList::InsertAfter(int index, int state) {
    return Insert(static_cast<std::size_t>(index) + 1, state);
}

// There is no bounds check, so the index must be in range.
void EntryList::RemoveAt(int index) { entries_.erase(entries_.begin() + index); }

std::vector<std::uint64_t> EntryList::SelectedIds() const {
    std::vector<std::uint64_t> ids;
    for (const auto& entry : entries_)
        if (entry->selected) ids.push_back(entry->id);
    return ids;
}

bool EntryList::IsPublishedElsewhere(const QString& path, int list,
                                     const VideoEntry* except) const {
    for (const auto& other : entries_) {
        // Entries without a digest hold no record and are skipped.
        if (other.get() == except || other->path != path || other->digest.isEmpty()) continue;
        const int state = other->state == VS_MISSING ? other->savedState : other->state;
        // For example, a missing entry that was converted counts in the list that CatalogueListFor
        // gives for VS_CONVERTED.
        if (CatalogueListFor(state) == list) return true;
    }
    return false;
}

}  // namespace library
