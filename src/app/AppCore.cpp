#include "app/AppCore.h"

#include <dirent.h>

#include "platform/CodePage.h"
#include "platform/ExeDir.h"
#include "platform/FileSystem.h"
#include "support/SystemUtils.h"

namespace app {

AppCore::AppCore(QObject* mainWindow)
    : fileStatus_(mainWindow), service_(std::make_unique<conservice::Service>()) {
    service_->listener = &fileStatus_;
}

AppCore::~AppCore() {
    service_->Stop();
    service_.reset();
}

void AppCore::CreateWorkingFolders() {
    const std::string root = platform::ExeDir() + "/file_root";
    platform::MakeDirectories(root);
    platform::MakeDirectories(root + "/image");
}

AppCore::StartResult AppCore::StartService(const std::string& ip) {
    StartResult result;
    result.address = ip;
    if (result.address.empty()) {
        const auto addresses = support::EnumAdapterAddresses();
        if (addresses.empty()) return result;
        result.address = addresses.front();
    }
    result.started = service_->ChangeIp(result.address);
    return result;
}

int AppCore::LoadCatalogue() {
    DIR* dir = ::opendir(service_->FileRoot().c_str());
    if (!dir) return 0;
    int loaded = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type == DT_DIR) continue;
        // Names are digests, ASCII in every code page; others are skipped.
        const auto narrow = platform::NativeToNarrow(entry->d_name);
        if (narrow && service_->LoadDescriptor(*narrow)) ++loaded;
    }
    ::closedir(dir);
    return loaded;
}

}  // namespace app
