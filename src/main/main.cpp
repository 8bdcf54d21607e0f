#include <langinfo.h>

#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "app/CommandLine.h"
#include "app/HandOverReceiver.h"
#include "app/HeadlessApp.h"
#include "app/StopSignals.h"
#include "platform/AppFolders.h"
#include "platform/HandOverMessage.h"
#include "platform/HandOverSender.h"
#include "platform/OpenFileLimit.h"
#include "platform/SingleInstance.h"
#include "support/AppSettings.h"
#include "support/LogRecorder.h"
#include "ui/CZorvikVRClientDlg.h"
#include "ui/skin/SkinFont.h"
#include "update/CheckUpdateFlow.h"

namespace {

// File names are UTF-8 here; libraries that open files by name (the media
// probe) need a UTF-8 character type to take non-ASCII names.
void UseUtf8CharacterType() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// --check-update: asks the update service, downloads an offered installer
// and exits; the LAN service is not started and the installer never runs.
// Exit status: 0 up to date or installer downloaded, 3 the check failed,
// 4 the download failed; the cause is printed on stderr.
int RunCheckUpdateMode() {
    for (const std::string& problem : support::LoadSettings())
        std::fprintf(stderr, "ZorvikVRClient: %s\n", problem.c_str());
    std::string folderProblem;
    if (!support::ResolveOutputFolders(&folderProblem))
        std::fprintf(stderr, "ZorvikVRClient: %s\n", folderProblem.c_str());
    support::StartLogThread();
    const int status = update::RunCheckUpdate(std::cout, std::cerr, support::GetDownloadDir());
    std::cout.flush();
    support::StopLogThread();
    return status;
}

// A later copy: its files go to the running copy, made absolute against this
// copy's working folder, and it leaves without a word on success.
int HandOverToRunningCopy(const app::CommandLine& options) {
    std::vector<std::string> paths;
    for (const auto* files : {&options.add, &options.convert})
        for (const std::string& file : *files)
            paths.push_back(std::filesystem::absolute(file).lexically_normal().string());
    std::string error;
    if (!platform::HandOverToRunningCopy(
            platform::HandOverSocketPath(platform::kSingleInstanceName), paths, 5000, &error) &&
        !paths.empty())
        std::fprintf(stderr, "ZorvikVRClient: the files were not handed to the running copy: %s\n",
                     error.c_str());
    return 0;
}

// Where later copies hand their files to this one: to `slot` of `target`.
// Without it they are lost, but the program runs.
template <typename Target, typename Slot>
std::unique_ptr<app::HandOverReceiver> ListenForLaterCopies(bool haveLock, Target* target,
                                                            Slot slot) {
    if (!haveLock) return nullptr;
    auto receiver = std::make_unique<app::HandOverReceiver>(
        platform::HandOverSocketPath(platform::kSingleInstanceName));
    if (!receiver->listening())
        std::fprintf(stderr, "ZorvikVRClient: %s\n", receiver->error().toLocal8Bit().constData());
    QObject::connect(receiver.get(), &app::HandOverReceiver::refused, [](const QString& why) {
        std::fprintf(stderr, "ZorvikVRClient: %s\n", why.toLocal8Bit().constData());
    });
    QObject::connect(receiver.get(), &app::HandOverReceiver::filesHandedOver, target, slot);
    return receiver;
}

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The window front end: the window and the tray until the user quits (or
// SIGINT/SIGTERM), then the shutdown sequence as the window goes.
int RunWindow(int argc, char** argv, const app::CommandLine& options, bool haveLock) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the tray keeps it running
    UseUtf8CharacterType();
    ui::InstallFontSubstitutes();
    app::StopSignals stopSignals;
    if (!stopSignals.Watch()) return 1;
    CZorvikVRClientDlg window(options);
    QObject::connect(&stopSignals, &app::StopSignals::stopRequested, &window,
                     &CZorvikVRClientDlg::Quit);
    if (!window.Start()) return 1;
    const auto receiver =
        ListenForLaterCopies(haveLock, &window, &CZorvikVRClientDlg::OpenHandedOver);
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    platform::RaiseOpenFileLimit();
    std::string error;
    const auto options = app::ParseCommandLine(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "ZorvikVRClient: %s\n%s", error.c_str(), app::UsageText());
        return 2;
    }
    if (!options->home.empty())
        platform::SetDataHome(std::filesystem::absolute(options->home).lexically_normal().string());

    if (options->checkUpdate) {
        UseUtf8CharacterType();
        return RunCheckUpdateMode();
    }

    // A second copy leaves at once, without a word, and the first runs on
    // with the second's files.
    std::string instanceProblem;
    const platform::InstanceCheck instance = platform::AcquireSingleInstance(&instanceProblem);
    if (instance == platform::InstanceCheck::AlreadyRunning) return HandOverToRunningCopy(*options);
    const bool haveLock = instance == platform::InstanceCheck::First;
    if (!instanceProblem.empty())
        std::fprintf(stderr, "ZorvikVRClient: %s\n", instanceProblem.c_str());

    if (options->headless || !HasDisplay()) {
        std::printf("ZorvikVRClient: running headless (%s)\n",
                    options->headless ? "--headless" : "no DISPLAY or WAYLAND_DISPLAY");
        std::fflush(stdout);
        QCoreApplication application(argc, argv);
        UseUtf8CharacterType();
        app::HeadlessApp program(*options);
        if (!program.Start()) return 1;
        const auto receiver =
            ListenForLaterCopies(haveLock, &program, &app::HeadlessApp::AddHandedOver);
        return QCoreApplication::exec();
    }
    return RunWindow(argc, argv, *options, haveLock);
}
