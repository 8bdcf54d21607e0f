/*
 * Runs the application's start-up in a fixed order. Settings and output folders are resolved,
 * working folders are made and old logs purged, and then the log thread starts; problems found
 * before that point are logged only once it runs. The service is then created with the file-status
 * listener, bound to an address, and fed the descriptors found in its file root. The destructor
 * reverses this order, stopping the log thread before the service.
 */
#include "app/AppCore.h"

#include <dirent.h>

#include <ctime>

#include "platform/CodePage.h"
#include "platform/AppFolders.h"
#include "platform/FileSystem.h"
#include "platform/KeepAwake.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "support/SystemUtils.h"

namespace app {
namespace {

constexpr char kTag[] = "ZorvikVRClientDlg";

}  // namespace

AppCore::AppCore(QObject* mainWindow) : fileStatus_(mainWindow) {}

AppCore::~AppCore() {
    support::StopLogThread();
    if (service_) {
        service_->Stop();
        service_.reset();
    }
    // Ends any keep-awake request a conversion may have left behind.
    platform::KeepAwake::Process().SetExecutionState(platform::KeepAwake::kContinuous);
}

AppCore::StartReport AppCore::Start(const std::string& ip) {
    // These problems are only collected here and are logged after StartLogThread, further down.
    const std::vector<std::string> settingsProblems = support::LoadSettings();
    std::string folderProblem;
    support::ResolveOutputFolders(&folderProblem);
    CreateWorkingFolders();
    // The cut-off is now minus kLogPurgeAge, so logs older than that age are removed.
    support::PurgeOldLogs(std::time(nullptr) - support::kLogPurgeAge);
    support::StartLogThread();
    for (const std::string& problem : settingsProblems) support::LogPost(problem, kTag);
    if (!folderProblem.empty()) support::LogPost(folderProblem, kTag);

    service_ = std::make_unique<conservice::Service>();
    // The listener is a member of AppCore, so it outlives the service that points to it until the
    // destructor resets the service.
    service_->listener = &fileStatus_;
    StartReport report = StartService(ip);
    report.descriptorsLoaded = LoadCatalogue();
    return report;
}

void AppCore::CreateWorkingFolders() {
    const std::string root = platform::DataHome() + "/file_root";
    platform::MakeDirectories(root);
    platform::MakeDirectories(root + "/image");
}

AppCore::StartReport AppCore::StartService(const std::string& ip) {
    StartReport report;
    report.address = ip;
    if (report.address.empty()) {
        const auto addresses = support::EnumAdapterAddresses();
        if (addresses.empty()) {
            // The service exists but waits until an address is picked.
            support::LogPost("开启服务失败", kTag);
            return report;
        }
        report.address = addresses.front();
    }
    support::SetCurrentIP(report.address.substr(0, 19));
    // The report carries ChangeIp's result, and Start loads the catalogue whether or not the
    // service started.
    report.started = service_->ChangeIp(report.address);
    support::LogPost(report.started ? "开启服务成功" : "开启服务失败", kTag);
    return report;
}

int AppCore::LoadCatalogue() {
    DIR* dir = ::opendir(service_->FileRoot().c_str());
    if (!dir) return 0;
    int loaded = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // Only entries known to be directories are skipped; DT_UNKNOWN entries go on to
        // LoadDescriptor.
        if (entry->d_type == DT_DIR) continue;
        // Names are digests, ASCII in every code page; others are skipped.
        const auto narrow = platform::NativeToNarrow(entry->d_name);
        // A name that fails to convert, or whose descriptor does not load, is not counted.
        if (narrow && service_->LoadDescriptor(*narrow)) ++loaded;
    }
    ::closedir(dir);
    return loaded;
}

}  // namespace app
