#pragma once

#include <memory>
#include <string>

#include "ConService/Service.h"
#include "app/FileStatusManager.h"

class QObject;

namespace app {

// What the main window owns apart from its child windows, and the start-up
// and shutdown sequences that go with it: settings, working folders, logs,
// the LAN service with its file-status listener and the published catalogue.
// The destructor shuts down in order: log writer, service (which rewrites the
// descriptor files), listener, then the keep-awake state is reset.
class AppCore {
public:
    explicit AppCore(QObject* mainWindow);
    ~AppCore();
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    struct StartReport {
        std::string address;  // "" when the machine has no IPv4 address
        bool started = false;
        int descriptorsLoaded = 0;
    };
    // The whole start-up sequence. `ip` chooses the service's address; empty
    // means the first adapter address.
    StartReport Start(const std::string& ip);

    conservice::Service& service() { return *service_; }

private:
    static void CreateWorkingFolders();
    StartReport StartService(const std::string& ip);
    int LoadCatalogue();

    FileStatusManager fileStatus_;
    std::unique_ptr<conservice::Service> service_;
};

}  // namespace app
