/*
 * Runs the headless update check end to end. ServiceApi gives a CheckResult, which is logged. An
 * offered installer is downloaded by UpdateDownloader to the path InstallerPath builds. The
 * returned value is meant as the process exit status, and the streams carry what the user is told.
 */
#include "update/CheckUpdateFlow.h"

#include "support/LogRecorder.h"
#include "update/ServiceApi.h"
#include "update/UpdateDownloader.h"

namespace update {

void LogCheckOutcome(const CheckResult& result) {
    // Offers are logged by RunCheckUpdate itself. Up-to-date and failed checks write the same
    // FALSE line, and a failure adds its cause.
    if (result.kind == CheckKind::kOffered) return;
    support::LogPost("检测更新------FALSE", kCheckUpdateTag);
    if (result.kind == CheckKind::kFailed) {
        support::LogPost("update check failed: " + result.failure.text, kCheckUpdateTag);
    }
}

int RunCheckUpdate(std::ostream& out, std::ostream& err, const std::string& downloadDir,
                   const std::string& baseUrl) {
    support::LogPost("检测更新", kCheckUpdateTag);
    ServiceApi api(baseUrl);
    // Init has to come first: without it CheckUpdate returns a "used before Init" failure.
    api.Init();
    const CheckResult check = api.CheckUpdate();
    LogCheckOutcome(check);
    if (check.kind == CheckKind::kUpToDate) {
        out << kUpToDateText << std::endl;
        return kExitDone;
    }
    if (check.kind == CheckKind::kFailed) {
        err << "update check failed: " << check.failure.text << std::endl;
        return kExitCheckFailed;
    }
    // CheckUpdate has already checked the version with IsPlainVersion and kept control characters
    // out of the url, so this prints as one line.
    out << "新版本 " << check.version << " " << check.url << std::endl;
    support::LogPost("开始下载", kCheckUpdateTag);

    UpdateDownloader downloader;
    const std::string target = InstallerPath(downloadDir, check.version, check.url);
    const UpdateFailure failure = downloader.DownloadFile(check.url, target, {});
    if (failure.Failed()) {
        support::LogPost("download failed: " + failure.text, kDownloadTag);
        out << kDownloadFailedText << std::endl;
        err << "download failed: " << failure.text << std::endl;
        return kExitDownloadFailed;
    }
    support::LogPost("下载完成", kDownloadTag);
    // On success after an offer, the last line on out is the installer's path.
    out << target << std::endl;
    return kExitDone;
}

}  // namespace update
