#pragma once

#include <ostream>
#include <string>

#include "update/CheckResult.h"

namespace update {

// Log tag of the update check's lines.
inline constexpr const char kCheckUpdateTag[] = "ZorvikVRClientDlg";

// What the user is told. A window shows kUpToDateText for every check that
// offers nothing, a failed one included; the cause goes to the log.
inline constexpr const char kUpToDateText[] = "已是最新版";
inline constexpr const char kDownloadFailedText[] = "下载失败";

// Exit statuses of the headless check (1 and 2 are the program's own: it
// could not start, or its options were wrong).
inline constexpr int kExitDone = 0;            // up to date, or the installer was downloaded
inline constexpr int kExitCheckFailed = 3;     // the service could not be asked or understood
inline constexpr int kExitDownloadFailed = 4;  // an installer was offered but not downloaded

// Logs "检测更新------FALSE" and, when the check failed, its cause.
void LogCheckOutcome(const CheckResult& result);

// The update check without a window, for the headless --check-update option.
// Asks the service, then:
// - nothing offered: prints kUpToDateText to `out`, returns kExitDone;
// - the check failed: prints "update check failed: <cause>" to `err`,
//   returns kExitCheckFailed;
// - an offer: prints "新版本 <version> <url>", downloads the installer into
//   `downloadDir` (which ends with "/") and prints its path, returning
//   kExitDone; or prints kDownloadFailedText to `out` and "download failed:
//   <cause>" to `err`, returning kExitDownloadFailed.
// The installer is never started. Every cause is also logged. `baseUrl` ""
// means the configured service.
int RunCheckUpdate(std::ostream& out, std::ostream& err, const std::string& downloadDir,
                   const std::string& baseUrl = std::string());

}  // namespace update
