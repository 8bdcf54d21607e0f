#pragma once

#include <QString>
#include <cstdint>

namespace library {

// The name-clash confirmation ("重名任务"), implemented by the window that
// shows it. `shownName` is already cut to its first 10 code units and "...".
class NameClashQuestion {
public:
    static constexpr int kContinue = 30;
    static constexpr int kSkip = 31;
    static constexpr int kCancel = 42;
    virtual ~NameClashQuestion() = default;
    virtual int Ask(const QString& shownName) = 0;
};

// The conversion list as the library sees it before handing over a video:
// true when it holds a task of this name and path that is not stopped.
class ConversionTaskLookup {
public:
    virtual ~ConversionTaskLookup() = default;
    virtual bool HasActiveTask(const QString& name, const QString& path) = 0;
};

// What the grid window is told. All calls come on the library's thread.
class LibraryView {
public:
    virtual ~LibraryView() = default;
    // Entries were added, removed or reordered: relayout.
    virtual void ListChanged() {}
    // One entry's fields changed: redraw its tile.
    virtual void EntryChanged(std::uint64_t /*id*/) {}
    // A conversion finished: the notification-area balloon ("转码已完成").
    virtual void ConversionFinished(const QString& /*name*/) {}
};

}  // namespace library
