#include "app/Program.h"

#include <dirent.h>

#include <ctime>

#include "platform/AppFolders.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/KeepAwake.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "support/SystemUtils.h"
#include "update/CheckUpdateFlow.h"

namespace app {
namespace {

constexpr char kTag[] = "ZorvikVRClientDlg";
constexpr char kSwitchTag[] = "RightVideoDlg";  // the address switch the main panel asks for
constexpr std::uint32_t kBothThreads =
    conservice::Service::FLAG_UDP_RUNNING | conservice::Service::FLAG_HTTP_RUNNING;

}  // namespace

Program::LogWriterLifetime::~LogWriterLifetime() {
    // Drains what is queued, so the lines of the shutdown reach the file.
    if (started_) support::StopLogThread();
}

void Program::LogWriterLifetime::Start() { started_ = support::StartLogThread() || started_; }

Program::Program(QObject* mainWindow) : fileStatus_(mainWindow) {}

Program::~Program() {
    // A check still running is cancelled; its outcome is not delivered.
    updates_.reset();
    panel_.reset();
    if (switcher_.joinable()) switcher_.join();
    if (service_) {
        service_->Stop();
        service_.reset();
    }
    // Ends any keep-awake request a conversion may have left behind.
    platform::KeepAwake::Process().SetExecutionState(platform::KeepAwake::kContinuous);
}

Program::StartReport Program::Start(const std::string& ip) {
    StartReport report;
    // Half-written files of a copy that was killed while saving: the files
    // they were meant to replace are whole, so they go.
    const std::string home = platform::DataHome();
    const int stale = platform::RemoveStaleTemporaries(home) +
                      platform::RemoveStaleTemporaries(home + "/file_root") +
                      platform::RemoveStaleTemporaries(home + "/file_root/image");
    const std::vector<std::string> settingsProblems = support::LoadSettings();
    std::string folderProblem;
    support::ResolveOutputFolders(&folderProblem);
    report.folderProblem = CreateWorkingFolders();
    support::PurgeOldLogs(std::time(nullptr) - support::kLogPurgeAge);
    logWriter_.Start();
    for (const std::string& problem : settingsProblems) support::LogPost(problem, kTag);
    if (!folderProblem.empty()) support::LogPost(folderProblem, kTag);
    if (!report.folderProblem.empty()) support::LogPost(report.folderProblem, kTag);
    if (stale > 0)
        support::LogPost("removed " + std::to_string(stale) + " unfinished temporary file(s)",
                         kTag);

    service_ = std::make_unique<conservice::Service>();
    service_->listener = &fileStatus_;
    service_->onThreadSetup = [this](std::uint32_t runningFlag, bool opened,
                                     const std::string& address) {
        // On a service thread: only post.
        mailbox_.Post([=] { OnThreadSetup(runningFlag, opened, address); });
    };

    report.address = ip;
    if (report.address.empty()) {
        const auto addresses = support::EnumAdapterAddresses();
        if (!addresses.empty()) report.address = addresses.front();
    }
    if (report.address.empty()) {
        // The service exists but waits until an address is picked.
        support::LogPost("开启服务失败", kTag);
    } else {
        report.started = StartService(report.address);
    }
    report.descriptorsLoaded = LoadCatalogue();

    panel_ = std::make_unique<MainPanelModel>(*service_);
    panel_->Start();
    return report;
}

std::string Program::CreateWorkingFolders() {
    const std::string root = platform::DataHome() + "/file_root";
    for (const std::string& folder : {root, root + "/image"})
        if (!platform::MakeDirectories(folder)) return "cannot create folder " + folder;
    return {};
}

bool Program::StartService(const std::string& address) {
    support::SetCurrentIP(address.substr(0, 19));
    const bool started = service_->ChangeIp(address);
    support::LogPost(started ? "开启服务成功" : "开启服务失败", kTag);
    return started;
}

void Program::OnThreadSetup(std::uint32_t runningFlag, bool opened, const std::string& address) {
    // Reports of an earlier start may still be queued behind a switch.
    if (address != service_->Address()) return;
    if (address != reportsFor_) {
        reportsFor_ = address;
        setupsSeen_ = 0;
        setupsOpened_ = 0;
    }
    setupsSeen_ |= runningFlag;
    if (opened) setupsOpened_ |= runningFlag;
    if ((setupsSeen_ & kBothThreads) != kBothThreads) return;
    reportsFor_.clear();  // a later start on the same address is counted anew
    emit serviceReady(QString::fromStdString(address), setupsOpened_);
}

int Program::LoadCatalogue() {
    DIR* dir = ::opendir(service_->FileRoot().c_str());
    if (!dir) {
        support::LogPost("cannot read " + service_->FileRoot(), kTag);
        return 0;
    }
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

bool Program::CheckForUpdate() {
    if (!updates_) updates_ = std::make_unique<update::UpdateCheckWorker>();
    return updates_->StartCheck([this](update::CheckResult result) {
        // On the worker's thread: only post.
        mailbox_.Post([this, result] {
            update::LogCheckOutcome(result);
            emit updateChecked(result.kind == update::CheckKind::kOffered,
                               QString::fromStdString(result.version),
                               QString::fromStdString(result.url),
                               result.kind == update::CheckKind::kFailed
                                   ? QString::fromStdString(result.failure.text)
                                   : QString());
        });
    });
}

void Program::ChangeIp(const std::string& address) {
    if (!service_) return;  // before Start there is nothing to move
    support::LogPost("切换服务，IP:" + address, kSwitchTag);
    support::SetCurrentIP(address.substr(0, 19));
    if (switching_) {
        queuedAddress_ = address;
        return;
    }
    StartSwitch(address);
}

void Program::StartSwitch(const std::string& address) {
    // A finished switch has posted its outcome already: this join is short.
    if (switcher_.joinable()) switcher_.join();
    switching_ = true;
    conservice::Service* service = service_.get();
    switcher_ = std::thread([this, service, address] {
        const bool started = service->ChangeIp(address);
        mailbox_.Post([this, address, started] { OnSwitched(address, started); });
    });
}

void Program::OnSwitched(const std::string& address, bool started) {
    switching_ = false;
    if (started) {
        support::LogPost("切换服务成功，IP:" + address, kSwitchTag);
        support::LogPost("重启服务，IP:" + address, kSwitchTag);
    } else {
        support::LogPost("切换服务失败，IP:" + address, kSwitchTag);
    }
    // CurrentIP names the address the service runs on, also after a failed
    // switch (the address shown must be one phones can reach).
    if (!queuedAddress_) support::SetCurrentIP(service_->Address().substr(0, 19));
    emit ipChanged(QString::fromStdString(address), started);
    if (queuedAddress_) {
        const std::string next = *queuedAddress_;
        queuedAddress_.reset();
        StartSwitch(next);
    }
}

}  // namespace app
