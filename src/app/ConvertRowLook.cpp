/*
 * Decides how a conversion row looks from the task's state, using only static functions with no
 * shared state. Texts come from transcode's status text, positions from ConvertListGeometry's
 * rectangles, and colours from the opaque ARGB constants below.
 */
#include "app/ConvertRowLook.h"

#include "app/ConvertListGeometry.h"
#include "transcode/ConvertPreset.h"
#include "transcode/ConvertTask.h"

namespace app {
namespace {

// All four colours have alpha 0xFF, so they are fully opaque.
constexpr ConvertRowLook::Argb kName = 0xFF3E3D42;
constexpr ConvertRowLook::Argb kGrey = 0xFF8E8E8E;
constexpr ConvertRowLook::Argb kStopped = 0xFFAAAAAA;
constexpr ConvertRowLook::Argb kFailed = 0xFFF4564E;

}  // namespace

ConvertRowLook::Status ConvertRowLook::StatusOf(int state, int progress) {
    Status status;
    status.text = transcode::TaskStatusText(state, progress);
    status.textAt = ConvertListGeometry::kStatusRect.topLeft();
    status.colour = kGrey;
    switch (state) {
        case transcode::TS_DONE:
            status.converted = true;
            // Beside the icon, in the place of the hidden bar.
            status.textAt = ConvertListGeometry::kConvertedIconRect.topLeft() + QPoint(20, 0);
            break;
        case transcode::TS_FAILED:
            status.colour = kFailed;
            status.tip = true;
            status.errorBadge = true;
            break;
        default:
            break;
    }
    return status;
}

ConvertRowLook::Argb ConvertRowLook::NameColour(int state) {
    return state == transcode::TS_STOPPED ? kStopped : kName;
}

ConvertRowLook::Argb ConvertRowLook::SizeColour(int state) {
    return state == transcode::TS_STOPPED ? kStopped : kGrey;
}

bool ConvertRowLook::ProgressShown(int state) { return state != transcode::TS_DONE; }

QString ConvertRowLook::RemoveCaption(int state) {
    return state == transcode::TS_DONE ? QStringLiteral("删除") : QStringLiteral("取消");
}

bool ConvertRowLook::PinShown(int rowIndex, int state) {
    // Because rowIndex counts from 1, rows 1 and 2 never show the pin.
    return rowIndex > 2 && state != transcode::TS_CONVERTING && state != transcode::TS_DONE;
}

QString ConvertRowLook::SizeText(const QString& size) {
    // Only the leading integer of the text is parsed, and bytes are divided down to MB.
    // "734003200" gives 700.0, shown as "700.0M"; "3221225472" gives 3072 MB, which is at least
    // 1024 and so is shown as "3.0G".
    const double mb = double(transcode::ParseLeadingInt64(size)) / 1024 / 1024;
    // The boundary is exclusive: exactly 1024 MB is shown as "1.0G".
    if (mb < 1024) return QString::asprintf("%.1fM", mb);
    return QString::asprintf("%.1fG", mb / 1024);
}

}  // namespace app
