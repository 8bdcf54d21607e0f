#include "app/Program.h"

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
    // First: a fresh data home (an installed copy's, under the XDG data home)
    // must exist before the first-run settings are written there.
    report.folderProblem = CreateWorkingFolders();
    // Half-written files of a copy that was killed while saving: the files
    // they were meant to replace are whole, so they go.
    const std::string home = platform::DataHome();
    const int stale = platform::RemoveStaleTemporaries(home) +
                      platform::RemoveStaleTemporaries(home + "/file_root") +
                      platform::RemoveStaleTemporaries(home + "/file_root/image");
    report.settingsProblems = support::LoadSettings();
    std::string outputProblem;
    support::ResolveOutputFolders(&outputProblem);
    support::PurgeOldLogs(std::time(nullptr) - support::kLogPurgeAge);
    logWriter_.Start();
    for (const std::string& problem : report.settingsProblems) support::LogPost(problem, kTag);
    if (!outputProblem.empty()) support::LogPost(outputProblem, kTag);
    if (!report.folderProblem.empty()) {
        support::LogPost(report.folderProblem, kTag);
        report.problems.push_back(report.folderProblem +
                                  "; the library is not offered to phones until this is mended");
    }
    if (stale > 0)
        support::LogPost("removed " + std::to_string(stale) + " unfinished temporary file(s)",
                         kTag);

    service_ = std::make_unique<conservice::Service>();
    service_->listener = &fileStatus_;
    service_->onThreadSetup = [this](std::uint32_t runningFlag, bool opened,
                                     const std::string& address, const std::string& why) {
        // On a service thread: only post.
        mailbox_.Post([=] { OnThreadSetup(runningFlag, opened, address, why); });
    };

    report.address = ip;
    if (report.address.empty()) {
        const auto addresses = support::EnumAdapterAddresses();
        if (!addresses.empty()) report.address = addresses.front();
    }
    if (report.address.empty() || !report.folderProblem.empty()) {
        // The service exists but waits until an address is picked (or,
        // for a data home it cannot write, until the next start).
        support::LogPost("开启服务失败", kTag);
    } else {
        report.started = StartService(report.address);
    }
    report.descriptorsLoaded = LoadCatalogue(&report.problems);

    panel_ = std::make_unique<MainPanelModel>(*service_);
    for (std::string& problem : panel_->Start()) report.problems.push_back(std::move(problem));
    return report;
}

std::string Program::CreateWorkingFolders() {
    const std::string home = platform::DataHome();
    for (const std::string& folder : {home, home + "/file_root", home + "/file_root/image"}) {
        std::string error;
        if (!platform::EnsureWritableFolder(folder, &error))
            return "the data folder cannot be written: " + error;
    }
    return {};
}

bool Program::StartService(const std::string& address) {
    support::SetCurrentIP(address.substr(0, 19));
    const bool started = service_->ChangeIp(address);
    // Success is logged once both ports listen (OnThreadSetup).
    if (!started) support::LogPost("开启服务失败", kTag);
    return started;
}

void Program::OnThreadSetup(std::uint32_t runningFlag, bool opened, const std::string& address,
                            const std::string& why) {
    // Reports of an earlier start may still be queued behind a switch.
    if (address != service_->Address()) return;
    if (address != reportsFor_) {
        reportsFor_ = address;
        setupsSeen_ = 0;
        setupsOpened_ = 0;
        udpProblem_ = {};
        httpProblem_ = {};
    }
    setupsSeen_ |= runningFlag;
    if (opened) setupsOpened_ |= runningFlag;
    (runningFlag == conservice::Service::FLAG_UDP_RUNNING ? udpProblem_ : httpProblem_).why =
        opened ? std::string() : why;
    if ((setupsSeen_ & kBothThreads) != kBothThreads) return;

    std::string problems;  // every port not open
    std::string fresh;     // ... of which not told before
    for (SetupProblem* problem : {&udpProblem_, &httpProblem_}) {
        if (problem->why.empty()) continue;
        problems += (problems.empty() ? "" : "; ") + problem->why;
        if (problem->why != problem->told) fresh += (fresh.empty() ? "" : "; ") + problem->why;
        problem->told = problem->why;
    }
    emit serviceReady(QString::fromStdString(address), setupsOpened_,
                      QString::fromStdString(problems));
    if (!fresh.empty()) {
        // The threads keep trying; the next report comes when one binds.
        const std::string text = fresh + "; retrying every " +
                                 std::to_string(conservice::Service::kBindRetry.count()) + " s";
        support::LogPost("开启服务失败: " + text, kTag);
        emit serviceNotice(false, QString::fromStdString(text));
    }
    if (!problems.empty()) return;
    support::LogPost("开启服务成功", kTag);
    if (!udpProblem_.told.empty() || !httpProblem_.told.empty())
        emit serviceNotice(true, QString::fromStdString(address));
    reportsFor_.clear();  // a later start on the same address is counted anew
}

int Program::LoadCatalogue(std::vector<std::string>* problems) {
    const conservice::Service::CatalogueLoad load = service_->LoadCatalogue();
    const int skipped = load.notDescriptors + load.overLimit;
    if (skipped > 0)
        support::LogPost("catalogue: " + std::to_string(load.loaded) + " loaded, " +
                             std::to_string(skipped) + " file(s) of file_root skipped (" +
                             std::to_string(load.notDescriptors) + " not descriptors, " +
                             std::to_string(load.overLimit) + " past a full list)",
                         kTag);
    if (!load.damaged.empty()) {
        std::string line = std::to_string(load.damaged.size()) + " damaged descriptor file(s) in " +
                           service_->FileRoot() +
                           " could not be read; their videos are missing from the library:";
        constexpr std::size_t kNamed = 5;  // the rest are counted
        for (std::size_t i = 0; i < load.damaged.size() && i < kNamed; ++i) {
            const std::string& aside = load.damagedKeptAs[i];
            line += " " + load.damaged[i] +
                    (aside.empty() ? std::string(" (left as it is)")
                                   : " (kept as " + aside.substr(aside.rfind('/') + 1) + ")");
        }
        if (load.damaged.size() > kNamed)
            line += " and " + std::to_string(load.damaged.size() - kNamed) + " more";
        support::LogPost(line, kTag);
        problems->push_back(line);
    }
    return load.loaded;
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
