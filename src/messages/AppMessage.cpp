/*
 * Wraps a program message as a Qt event whose type is the message number, and posts it to a
 * receiver's thread.
 */
#include "messages/AppMessage.h"

#include <QCoreApplication>

namespace messages {

AppMessage::AppMessage(int message, qint64 wParam, qint64 lParam)
    : QEvent(static_cast<QEvent::Type>(message)), wParam_(wParam), lParam_(lParam) {}

void PostAppMessage(QObject* receiver, std::unique_ptr<AppMessage> message) {
    if (!receiver) return;
    // postEvent takes ownership of the event, hence release; with a null receiver the unique_ptr
    // deletes the message instead.
    QCoreApplication::postEvent(receiver, message.release());
}

}  // namespace messages
