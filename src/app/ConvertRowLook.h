#pragma once

#include <QPoint>
#include <QString>

namespace app {

// How a conversion row shows its task, decided from the task's state alone
// (and its progress, row position and size text): the status area, the text
// colours, the progress bar, the remove button's caption and the pin.
class ConvertRowLook {
public:
    // A colour as 0xAARRGGBB (the core has no Qt Gui).
    using Argb = quint32;

    // The status area of a state. Text and icons are drawn only where set.
    struct Status {
        QString text;   // empty: nothing is written
        QPoint textAt;  // the text's top-left corner, row coordinates
        Argb colour = 0;
        bool converted = false;   // "Convert\Converted.png" left of the text
        bool tip = false;         // "Convert\Tip.png" right of the text
        bool errorBadge = false;  // "Convert\Error.png" on the thumbnail
    };
    static Status StatusOf(int state, int progress);

    // The colours of the name and the size: a stopped task's are greyed.
    static Argb NameColour(int state);
    static Argb SizeColour(int state);
    static constexpr Argb kPresetColour = 0xFF8E8E8E;

    // The progress bar shows for every task not yet converted.
    static bool ProgressShown(int state);
    // "取消" until the task has converted, then "删除".
    static QString RemoveCaption(int state);
    // Whether hovering the row shows "置顶": from the third row on
    // (`rowIndex` counts from 1), never for a converting or converted task.
    static bool PinShown(int rowIndex, int state);

    // The source's size in bytes (decimal text) as the row writes it: MB
    // with one decimal below 1024 MB ("700.0M"), else GB ("3.0G").
    static QString SizeText(const QString& size);
};

}  // namespace app
