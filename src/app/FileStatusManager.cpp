/*
 * Turns the service's file-status callbacks into application messages posted to the main window.
 * Type 1 becomes WM_FILE_STATUS_SOURCE and type 2 becomes WM_FILE_STATUS_CONVERTED; any other type
 * is ignored. fileFlag travels as the message's parameter and the path as lText.
 */
#include "app/FileStatusManager.h"

#include "messages/AppMessage.h"
#include "messages/Messages.h"
#include "platform/CodePage.h"

namespace app {

FileStatusManager::FileStatusManager(QObject* mainWindow) : mainWindow_(mainWindow) {}

void FileStatusManager::OnFileStatusChanged(std::uint8_t type, std::uint8_t fileFlag, std::uint8_t,
                                            const std::string&, const std::string&,
                                            const std::string& path) {
    int message;
    if (type == 1)
        message = messages::WM_FILE_STATUS_SOURCE;
    else if (type == 2)
        message = messages::WM_FILE_STATUS_CONVERTED;
    else
        return;
    auto event = std::make_unique<messages::AppMessage>(message, fileFlag);
    const auto native = platform::NarrowToNative(path);
    // If the path cannot be converted to the native encoding, the original bytes are used as they
    // are.
    event->lText = QString::fromStdString(native.value_or(path));
    messages::PostAppMessage(mainWindow_, std::move(event));
}

}  // namespace app
