#pragma once

#include <QString>
#include <vector>

#include "transcode/ConvertListFile.h"

namespace transcode {

// The outputs a killed program left half-written. ConvertList.xml names the
// output of the task that was converting when it was written; if the program
// died before that task ended, the file there is a truncated MP4 that nothing
// records and that would push a re-conversion to another name. This deletes
// it: for each item in a running state (waiting, converting, interrupted)
// that names an output, the file at that path, unless it is a regular file
// that a finished item names as its result. Returns the paths deleted.
std::vector<QString> RemoveUnfinishedOutputs(const std::vector<ConvertListItem>& items);

}  // namespace transcode
