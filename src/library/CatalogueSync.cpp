/*
 * Reads the published catalogue back into library records, takes records back out when entries go,
 * and builds thumbnail paths, all through the catalogue service held by reference. Texts cross
 * between native form and the narrow code page; a failed conversion drops a record when reading
 * and skips the removal when unpublishing. Both removals first ask the entry list whether another
 * entry of the same path still publishes in that list.
 */
#include "library/CatalogueSync.h"

#include "ConService/Service.h"
#include "library/EntryList.h"
#include "library/EntryLoader.h"
#include "library/NativeText.h"
#include "platform/CodePage.h"
#include "support/LogRecorder.h"

namespace library {

std::vector<CatalogueSync::Record> CatalogueSync::Read(int list) const {
    std::vector<Record> records;
    for (const conservice::Service::FileInfo& info : service_.ListSnapshot(list)) {
        const auto name = platform::NarrowToNative(info.name);
        const auto path = platform::NarrowToNative(info.path);
        if (!name || !path) {
            support::LogPost("record not readable in the narrow code page: " + info.digest,
                             kLibraryLogTag);
            continue;
        }
        // Fields go in the struct's declared order: name, digest, path.
        records.push_back({FromNative(*name), FromNative(info.digest), FromNative(*path)});
    }
    return records;
}

void CatalogueSync::Unpublish(const EntryList& entries, const VideoEntry& entry, int list) {
    // Another entry of the same file (a converted file shown behind two
    // sources of its name) still needs the record.
    if (entries.IsPublishedElsewhere(entry.path, list, &entry)) return;
    // RemoveFile takes the narrow path, the same form EntryLoader passed to AddFile when
    // publishing.
    const auto narrow = platform::NativeToNarrow(Native(entry.path));
    if (narrow) service_.RemoveFile(list, *narrow);
}

void CatalogueSync::TakeBack(const EntryList& entries, const LoadResult& result) {
    // Only a load that published the file itself has a record to take back; entries are compared
    // by native path, while removal uses the narrow path the load kept.
    if (result.publishedNow &&
        !entries.IsPublishedElsewhere(FromNative(result.path), result.list, nullptr))
        service_.RemoveFile(result.list, result.narrowPath);
}

QString CatalogueSync::ThumbnailPathFor(const QString& digest) const {
    // For example, digest "ab12" gives the file root followed by "/image/ab12.jpg".
    return FromNative(service_.FileRoot()) + "/image/" + digest + ".jpg";
}

}  // namespace library
