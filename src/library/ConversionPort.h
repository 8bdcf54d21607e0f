#pragma once

#include <QString>

#include "library/ConversionRequest.h"

namespace library {

// The conversion list as the library reaches it: the library's only road to
// the queue. Implemented by the main panel's core; every call comes on the
// library's thread and may call back into the library before it returns.
class ConversionPort {
public:
    virtual ~ConversionPort() = default;
    // Hands one video over; it becomes a task.
    virtual void Enqueue(const ConversionRequest& request) = 0;
    // Lets the task of this name and path go: true when it was removed or is
    // being stopped, false when the list keeps it.
    virtual bool RemoveTask(const QString& name, const QString& path) = 0;
    // True when the list holds a task of this name and path that is not stopped.
    virtual bool HasActiveTask(const QString& name, const QString& path) = 0;
};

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

}  // namespace library
