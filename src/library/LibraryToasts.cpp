/*
 * Maps a toast code to the Chinese text the main panel shows. Codes 1 to 12 appear as plain
 * numbers, and 13 to 16 come from the named constants in the header.
 */
#include "library/LibraryToasts.h"

namespace library {

QString ToastText(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("该任务已转码");
        case 2:
            return QStringLiteral("文件已存在");
        case 3:
            return QStringLiteral("任务已存在");
        case 4:
            return QStringLiteral("无法添加非视频类文件");
        case 5:
            return QStringLiteral("文件名过长");
        case 6:
            // The 70 in this text matches kMaxEntries and must change with it.
            return QStringLiteral("至多可添加70项视频");
        case 7:
            return QStringLiteral("视频已被移动或删除");
        case 8:
            return QStringLiteral("提交成功");
        case 9:
            return QStringLiteral("提交失败");
        case 10:
            return QStringLiteral("服务器连接失败");
        case 11:
            return QStringLiteral("视频正被其他程序使用");
        case 12:
            return QStringLiteral("已经是最新版本");
        // Case order does not follow the values: kToastNotSaved is 15 and kToastFolderRefused is
        // 16.
        case kToastCatalogueFull:
            return QStringLiteral("共享列表已满，无法发布");
        case kToastPathNotSharable:
            return QStringLiteral("文件路径无法发布");
        case kToastNotSaved:
            return QStringLiteral("无法保存共享记录，未能发布");
        case kToastFolderRefused:
            return QStringLiteral("无法使用该保存路径");
        // Unknown codes give an empty text, including 0, which AddRefusal uses for "may be added".
        default:
            return QString();
    }
}

}  // namespace library
