#include "ui/skin/SkinFolder.h"

#include <QHash>
#include <QPixmapCache>

#include "platform/AppFolders.h"

namespace ui {

namespace {

QString& OverrideFolder() {
    static QString folder;
    return folder;
}

QHash<QString, QPixmap>& Loaded() {
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

}  // namespace

QString SkinFolder() {
    if (!OverrideFolder().isEmpty()) return OverrideFolder();
    return QString::fromStdString(platform::ProgramDir()) + "/SkinRes";
}

void SetSkinFolder(const QString& folder) {
    OverrideFolder() = folder;
    ClearSkinCache();
}

QString SkinPath(const QString& name) {
    QString relative = name;
    relative.replace('\\', '/');
    return SkinFolder() + '/' + relative;
}

QPixmap SkinPixmap(const QString& name) {
    auto& loaded = Loaded();
    const auto found = loaded.constFind(name);
    if (found != loaded.constEnd()) return *found;
    // QPixmap(path) looks for "name@2x.png" itself on a high-density screen.
    QPixmap picture(SkinPath(name));
    loaded.insert(name, picture);
    return picture;
}

void ClearSkinCache() { Loaded().clear(); }

}  // namespace ui
