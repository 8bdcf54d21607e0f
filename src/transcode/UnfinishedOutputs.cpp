/*
 * Deletes the output files that conversion-list items in a waiting, converting or interrupted
 * state left behind. It makes two passes over the same items: the first gathers the targets of
 * finished items, and the second deletes each running item's target unless a finished item claims
 * it.
 */
#include "transcode/UnfinishedOutputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/LogRecorder.h"
#include "transcode/ConvertPreset.h"
#include "transcode/ConvertTask.h"

namespace transcode {

std::vector<QString> RemoveUnfinishedOutputs(const std::vector<ConvertListItem>& items) {
    std::vector<QString> finished;
    for (const ConvertListItem& item : items)
        if (ParseLeadingInt64(item.videoConvertType) == TS_DONE) finished.push_back(item.videoPath);

    std::vector<QString> removed;
    for (const ConvertListItem& item : items) {
        const auto state = ParseLeadingInt64(item.videoConvertType);
        if (state != TS_WAITING && state != TS_CONVERTING && state != TS_INTERRUPTED) continue;
        const QString& target = item.videoTargetPath;
        if (target.isEmpty()) continue;
        // A finished item with this target owns a complete file there, so the file is kept.
        if (std::find(finished.begin(), finished.end(), target) != finished.end()) continue;
        const std::string path = target.toStdString();
        struct stat st {};
        // lstat does not follow links, so a symlink, a directory or a missing path is left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) != 0) {
            support::LogPost("cannot delete the unfinished output " + path, "ConvertList");
            continue;
        }
        support::LogPost("deleted the unfinished output " + path, "ConvertList");
        removed.push_back(target);
    }
    return removed;
}

}  // namespace transcode
