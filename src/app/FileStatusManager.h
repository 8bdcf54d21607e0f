#pragma once

#include "ConService/FileStatusChangeListener.h"

class QObject;

namespace app {

// Passes existence-flag changes of published files on to the main window as
// WM_FILE_STATUS_SOURCE (list 1) or WM_FILE_STATUS_CONVERTED (list 2), with
// the file flag and the file's path. Called on the service's socket thread;
// the receiver must outlive the service.
class FileStatusManager : public conservice::FileStatusChangeListener {
public:
    explicit FileStatusManager(QObject* mainWindow);
    void OnFileStatusChanged(std::uint8_t type, std::uint8_t fileFlag, std::uint8_t thumbFlag,
                             const std::string& name, const std::string& digest,
                             const std::string& path) override;

private:
    QObject* const mainWindow_;  // outlives the service
};

}  // namespace app
