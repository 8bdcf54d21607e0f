#pragma once

#include <ostream>
#include <string>

namespace update {

// Log tag of the update check's lines.
inline constexpr const char kCheckUpdateTag[] = "ZorvikVRClientDlg";

// The update check without a window, for the headless --check-update option:
// asks the service, prints "已是最新版" when nothing is offered (every failure
// of the check included), otherwise prints the offered version and address,
// downloads the installer into `downloadDir` (which ends with "/") and prints
// its path, or "下载失败". The installer is never started. `baseUrl` ""
// means the configured service. Returns the process exit status, always 0.
int RunCheckUpdate(std::ostream& out, const std::string& downloadDir,
                   const std::string& baseUrl = std::string());

}  // namespace update
