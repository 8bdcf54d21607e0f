#pragma once

#include <QEvent>
#include <QString>
#include <memory>

class QObject;

namespace messages {

// Base of a structured payload carried by a message (a record of a video, a
// conversion result).
class MessagePayload {
public:
    virtual ~MessagePayload() = default;
};

// One program message as a Qt event: type() is the message number of
// Messages.h. The event owns its texts and payload, so they are released with
// it whether or not the receiver looks at them.
class AppMessage : public QEvent {
public:
    AppMessage(int message, qint64 wParam = 0, qint64 lParam = 0);

    int message() const { return static_cast<int>(type()); }
    qint64 wParam() const { return wParam_; }
    qint64 lParam() const { return lParam_; }

    // Texts standing for the "heap text" parameters.
    QString wText;
    QString lText;

    // The answer of a message that is sent (QCoreApplication::sendEvent)
    // rather than posted, such as WM_DELETE_TASK's "1 = removed".
    qint64 result = 0;

    void setPayload(std::unique_ptr<MessagePayload> payload) { payload_ = std::move(payload); }
    template <class T>
    const T* payload() const {
        return dynamic_cast<const T*>(payload_.get());
    }

private:
    qint64 wParam_;
    qint64 lParam_;
    std::unique_ptr<MessagePayload> payload_;
};

// Posts from any thread; the receiver's thread handles it. With no receiver
// the message is simply released.
void PostAppMessage(QObject* receiver, std::unique_ptr<AppMessage> message);

}  // namespace messages
