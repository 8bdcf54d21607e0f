#pragma once

namespace app {

// Which of the main panel's buttons show and which take clicks, from its
// page and the library's selection.
struct PanelButtons {
    bool add = false;             // "添加"
    bool convert = false;         // "转码"
    bool convertEnabled = false;
    bool remove = false;          // "删除"
    bool removeEnabled = false;
    bool selectAll = false;       // "全选"
    bool selectAllTicked = false;
    bool clean = false;           // "清空已完成"
    bool changeFolder = false;    // "修改"
    bool bottomBar = false;
};

enum PanelPage { kLibraryPage = 0, kConversionPage = 1, kSettingsPage = 2 };

// `convertible`: the library's last word on whether the selection can be
// converted (a converted file or one already queued cannot).
PanelButtons ButtonsFor(int page, int entries, int selected, bool convertible);

}  // namespace app
