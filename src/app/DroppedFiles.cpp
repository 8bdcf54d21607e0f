#include "app/DroppedFiles.h"

#include <QDir>
#include <QFileInfo>

#include "library/AddRules.h"

namespace app {

QStringList DroppedFiles::Paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!info.isDir()) {
            paths << path;
            continue;
        }
        const QDir folder(path);
        const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::LocaleAware);
        for (const QString& name : names)
            if (library::HasVideoExtension(name)) paths << folder.filePath(name);
    }
    return paths;
}

}  // namespace app
