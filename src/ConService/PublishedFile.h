#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ConService/Format/WireFormat.h"

namespace conservice {

// One published file. Texts are in the narrow code page; the digest is the
// MD5 of the path's bytes and names the descriptor file and the thumbnail.
struct PublishedFile {
    // Given by the list on Append, rising along the list: tells a record from
    // a later one of the same path when work done outside the lock comes back.
    std::uint64_t id = 0;
    std::uint8_t type = 0;  // 1 source video, 2 converted video
    std::uint8_t fileFlag = 0;
    std::uint8_t thumbFlag = 0;
    std::string name;  // last component of the path
    std::string digest;
    std::string path;  // "/" separators

    std::size_t EntrySize() const;
};

// One of the two catalogue lists, in insertion order, with the resumable
// cursor used by Service::NextFile. Guarded by the service's catalogue lock.
class PublishedFileList {
public:
    int Count() const { return static_cast<int>(records_.size()); }
    // An add reserves its place before it writes the descriptor file without
    // the lock, so two adds cannot both take the last of the 35 places.
    bool HasRoom() const { return Count() + reserved_ < kMaxRecordsPerList; }
    void Reserve() { ++reserved_; }
    void ReleaseReservation() { --reserved_; }
    // Sum of the entry sizes: the body size without the count.
    std::size_t ByteTotal() const { return byteTotal_; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    void Append(PublishedFile record);
    // Removes the first record with this exact path; false when there is none.
    bool Remove(const std::string& path, PublishedFile* removed);
    // The next record of the walk, or nullptr once at its end (which arms the
    // next call to start again at the head).
    const PublishedFile* Next();
    // Empties the list and hands its records over, in order.
    std::list<PublishedFile> TakeAll();

    std::list<PublishedFile>& Records() { return records_; }
    const std::list<PublishedFile>& Records() const { return records_; }

private:
    std::list<PublishedFile> records_;
    std::list<PublishedFile>::iterator cursor_ = records_.end();
    std::size_t byteTotal_ = 0;
    std::uint64_t lastId_ = 0;
    int reserved_ = 0;
    bool restart_ = true;
    bool changed_ = false;
};

}  // namespace conservice
