#pragma once

#include <QString>
#include <cstdint>

#include "support/VrLayout.h"

namespace library {

// Entry states, as the tile shows them.
enum VideoState : int {
    VS_IDLE = 0,         // plain library entry
    VS_WAITING = 1,      // its conversion task waits its turn
    VS_CONVERTING = 2,   // its conversion task runs
    VS_CONVERTED = 3,    // the entry is a converted output file
    VS_INTERRUPTED = 6,  // its task was interrupted and waits in the conversion list
    VS_MISSING = 8,      // its file did not exist when the entry was loaded
};

// One library entry together with the fields its tile shows. Entries are
// identified by `id`, which is never reused within a library: workers report
// by id, and a report for an id the library no longer holds is dropped.
struct VideoEntry {
    std::uint64_t id = 0;

    // Entry fields.
    QString entryName;   // the source's file name, once handed to conversion or rebuilt
    QString outputName;  // another output name chosen on a name clash; empty otherwise

    // Tile fields.
    QString path;           // full path; after publishing, the narrow path converted back
    QString digest;         // 32 hex characters once published
    QString name;           // last path component, drawn under the thumbnail
    QString thumbnailPath;  // file_root/image/<digest>.jpg
    QString duration;       // media probe texts
    QString fileSize;
    QString width;
    QString height;
    support::VrLayout vrLayout;  // how a headset shows it; read with the probe
    int published = 0;           // 1 for entries rebuilt from the catalogue
    int state = VS_IDLE;
    int savedState = VS_IDLE;  // the state before VS_MISSING
    int ready = 0;             // 1 once loading ended; the tile ignores the mouse until then
    int selected = 0;

    // Display fields.
    int hasThumbnail = 0;       // 1 while a usable picture exists at thumbnailPath
    bool runningShown = false;  // the running animation (shown while converting)
};

// The list a published entry belongs to.
inline int CatalogueListFor(int state) { return state == VS_CONVERTED ? 2 : 1; }

// The name the entry's conversion task goes by: the one its request carried.
inline QString TaskName(const VideoEntry& entry) {
    return entry.outputName.isEmpty() ? entry.entryName : entry.outputName;
}

}  // namespace library
