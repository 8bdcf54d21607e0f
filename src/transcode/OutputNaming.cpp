#include "transcode/OutputNaming.h"

#include <string>

#include "platform/AppFolders.h"
#include "support/AppSettings.h"

namespace transcode {

QString OutputFolder() {
    std::string folder = support::GetConvertPath();
    if (folder.empty()) folder = support::GetConvertedDir();
    if (folder.empty()) folder = platform::DataHome() + "/appData/converted/";
    return QString::fromStdString(folder);
}

QString OutputFileName(const QString& taskName) {
    const int dot = taskName.lastIndexOf('.');
    if (dot < 0) return taskName + ".mp4";
    const QString ext = taskName.mid(dot + 1);
    if (ext == "mp4" || ext == "MP4") return taskName;
    return taskName.left(dot + 1) + "mp4";
}

QString TargetPathFor(const QString& outputFolder, const QString& taskName) {
    // The folder usually ends in "/" already; one separator keeps the path
    // equal to the same file's path everywhere else (catalogue digests).
    const QString folder = outputFolder.endsWith('/') ? outputFolder : outputFolder + "/";
    return folder + OutputFileName(taskName);
}

}  // namespace transcode
