#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/VideoEntry.h"

namespace library {

// The library's entries in grid order. Ids are never reused, so a report for
// an entry that went meanwhile finds nothing instead of another entry.
class EntryList {
public:
    int count() const { return static_cast<int>(entries_.size()); }
    VideoEntry& at(int index) { return *entries_[static_cast<std::size_t>(index)]; }
    const VideoEntry& at(int index) const { return *entries_[static_cast<std::size_t>(index)]; }

    int IndexOf(std::uint64_t id) const;
    VideoEntry* Find(std::uint64_t id);
    const VideoEntry* Find(std::uint64_t id) const;
    // The entry published under this digest; null for an empty digest.
    const VideoEntry* FindByDigest(const QString& digest) const;

    // A new entry with a fresh id, at the end or right after `after`.
    VideoEntry& Append(int state);
    VideoEntry& InsertAfter(int index, int state);
    void RemoveAt(int index);

    std::vector<std::uint64_t> SelectedIds() const;
    // True when an entry other than `except` of this path holds a record in
    // catalogue list `list`.
    bool IsPublishedElsewhere(const QString& path, int list, const VideoEntry* except) const;

private:
    VideoEntry& Insert(std::size_t at, int state);

    std::vector<std::unique_ptr<VideoEntry>> entries_;
    std::uint64_t nextId_ = 1;
};

}  // namespace library
