/*
 * Maps a task state and its percentage to the status text shown in a conversion row; any state
 * without a case gets an empty text.
 */
#include "transcode/ConvertTask.h"

namespace transcode {

QString TaskStatusText(int state, int progress) {
    switch (state) {
        case TS_WAITING:
            return QStringLiteral("任务等待");
        case TS_CONVERTING:
            return QStringLiteral("已转码：%1 %").arg(progress);
        case TS_DONE:
            return QStringLiteral("转码完成");
        case TS_FAILED:
            return QStringLiteral("任务失败");
        default:
            return {};
    }
}

}  // namespace transcode
