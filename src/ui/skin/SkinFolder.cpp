#include "ui/skin/SkinFolder.h"

#include <QGuiApplication>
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
    return QString::fromStdString(platform::ResourceDir()) + "/SkinRes";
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
    // On a high-density screen the "@2x" picture, when there is one; it
    // carries its device pixel ratio, so callers cut rows in its own pixels.
    QPixmap picture;
    const QString path = SkinPath(name);
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        const int dot = path.lastIndexOf('.');
        const QString doubled = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
        if (picture.load(doubled)) picture.setDevicePixelRatio(2.0);
    }
    if (picture.isNull()) picture.load(path);
    loaded.insert(name, picture);
    return picture;
}

void ClearSkinCache() { Loaded().clear(); }

}  // namespace ui
