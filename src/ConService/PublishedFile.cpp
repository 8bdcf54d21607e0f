/*
 * Keeps one catalogue list. Append stamps each record with the next id and adds its entry size to
 * the running byte total, Remove subtracts it, and Next walks the list from a cursor that lasts
 * between calls.
 */
#include "ConService/PublishedFile.h"

#include "ConService/Format/WireFormat.h"

namespace conservice {

std::size_t PublishedFile::EntrySize() const { return name.size() + kEntryOverhead; }

void PublishedFileList::Append(PublishedFile record) {
    byteTotal_ += record.EntrySize();
    record.id = ++lastId_;
    records_.push_back(std::move(record));
    changed_ = true;
}

bool PublishedFileList::Remove(const std::string& path, PublishedFile* removed) {
    for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (it->path != path) continue;
        // Steps the walk past the record first, so erasing it never leaves cursor_ dangling.
        if (it == cursor_) ++cursor_;
        byteTotal_ -= it->EntrySize();
        if (removed) *removed = std::move(*it);
        records_.erase(it);
        changed_ = true;
        return true;
    }
    return false;
}

const PublishedFile* PublishedFileList::Next() {
    if (restart_) {
        cursor_ = records_.begin();
        restart_ = false;
    }
    if (cursor_ == records_.end()) {
        restart_ = true;
        return nullptr;
    }
    const PublishedFile* record = &*cursor_;
    ++cursor_;
    return record;
}

std::list<PublishedFile> PublishedFileList::TakeAll() {
    std::list<PublishedFile> taken;
    taken.swap(records_);
    // cursor_ must not keep pointing into the handed-over list.
    cursor_ = records_.end();
    byteTotal_ = 0;
    restart_ = true;
    changed_ = true;
    return taken;
}

}  // namespace conservice
