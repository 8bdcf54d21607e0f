#include "app/PanelButtons.h"

namespace app {

// Maps the page and the selection counts to button state. The library page always shows add and
// convert, and shows the rest when it has entries. The conversion page shows clean and
// change-folder. Every other page shows only the bottom bar.
PanelButtons ButtonsFor(int page, int entries, int selected, bool convertible) {
    PanelButtons buttons;
    switch (page) {
        case kLibraryPage:
            buttons.add = true;
            buttons.convert = true;
            buttons.convertEnabled = selected > 0 && convertible;
            buttons.remove = entries > 0;
            buttons.removeEnabled = selected > 0;
            buttons.selectAll = entries > 0;
            // With 3 entries and 3 selected, the box is ticked; with no entries it is never
            // ticked, even though 0 equals 0.
            buttons.selectAllTicked = entries > 0 && selected == entries;
            buttons.bottomBar = entries > 0;
            break;
        case kConversionPage:
            buttons.clean = true;
            buttons.changeFolder = true;
            buttons.bottomBar = true;
            break;
        default:
            buttons.bottomBar = true;
            break;
    }
    return buttons;
}

}  // namespace app
