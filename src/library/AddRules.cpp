/*
 * Checks a path before it joins an entry list: an accepted video extension, and a refusal given as
 * a toast code, or 0.
 */
#include "library/AddRules.h"

#include <QStringList>

#include "library/EntryList.h"
#include "library/LibraryToasts.h"

namespace library {

bool HasVideoExtension(const QString& path) {
    static const QStringList kAccepted = {"mp4",  "MP4", "mkv",  "MKV",  "flv", "FLV", "rmvb",
                                          "RMVB", "rm",  "RM",   "mov",  "MOV", "wmv", "WMV",
                                          "avi",  "AVI", "mpeg", "MPEG", "3gp", "3GP"};
    const int dot = path.lastIndexOf('.');
    // Case-sensitive against the list, so "Mp4" is refused.
    return dot >= 0 && kAccepted.contains(path.mid(dot + 1), Qt::CaseSensitive);
}

// Without a slash, lastIndexOf gives -1 and the whole path is kept.
QString LastComponent(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

int AddRefusal(const EntryList& entries, const QString& path) {
    // Checked before duplicates: a long name already listed reports too long.
    if (LastComponent(path).size() > kMaxNameLength) return kToastNameTooLong;
    for (int i = 0; i < entries.count(); ++i)
        if (entries.at(i).path == path) return kToastFileExists;
    return 0;
}

}  // namespace library
