#pragma once

#include <memory>
#include <string>

#include "ConService/Service.h"
#include "app/FileStatusManager.h"

class QObject;

namespace app {

// What the main window owns apart from its child windows: the LAN service
// and its file-status listener. Built in start-up order; destroyed in the
// shutdown order (service stopped, descriptors rewritten, then the listener).
class AppCore {
public:
    explicit AppCore(QObject* mainWindow);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // file_root and file_root/image under the program's folder.
    static void CreateWorkingFolders();

    // Starts the service on `ip`, or on the first adapter address when `ip`
    // is empty. Returns the address used ("" when there is none) and whether
    // the service's threads were launched.
    struct StartResult {
        std::string address;
        bool started = false;
    };
    StartResult StartService(const std::string& ip);

    // Loads every descriptor file of file_root into the catalogue, in
    // directory order. Returns how many records were loaded.
    int LoadCatalogue();

    conservice::Service& service() { return *service_; }

private:
    FileStatusManager fileStatus_;
    std::unique_ptr<conservice::Service> service_;
};

}  // namespace app
