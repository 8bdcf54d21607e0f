#pragma once

#include <QString>
#include <vector>

namespace conservice {
class Service;
}

namespace library {

class EntryList;
struct LoadResult;
struct VideoEntry;

// The library's side of the published catalogue: reading it back at start,
// taking records back when entries go, and where their thumbnails live.
class CatalogueSync {
public:
    struct Record {
        QString name, digest, path;
    };

    explicit CatalogueSync(conservice::Service& service) : service_(service) {}

    // The records of catalogue list 1 or 2, in order. Records whose texts do
    // not convert from the narrow code page are logged and left out.
    std::vector<Record> Read(int list) const;

    // Takes the entry's record out of list `list`, unless another entry of
    // the same file still needs it.
    void Unpublish(const EntryList& entries, const VideoEntry& entry, int list);
    // A load published a file whose entry was removed meanwhile: take the
    // record back unless another entry holds it.
    void TakeBack(const EntryList& entries, const LoadResult& result);

    QString ThumbnailPathFor(const QString& digest) const;

private:
    conservice::Service& service_;
};

}  // namespace library
