#include "update/CheckUpdateFlow.h"

#include "support/LogRecorder.h"
#include "update/ServiceApi.h"
#include "update/UpdateDownloader.h"

namespace update {

int RunCheckUpdate(std::ostream& out, const std::string& downloadDir, const std::string& baseUrl) {
    support::LogPost("检测更新", kCheckUpdateTag);
    ServiceApi api(baseUrl);
    api.Init();
    std::string url;
    std::string version;
    // An offer whose version or address holds anything but plain text is not
    // taken: it would be printed and used as a file name.
    const auto printable = [](const std::string& text) {
        for (const unsigned char c : text)
            if (c < 0x20 || c == 0x7F) return false;
        return true;
    };
    if (api.CheckUpdate(url, version) != 1 || !IsPlainVersion(version) || !printable(url)) {
        support::LogPost("检测更新------FALSE", kCheckUpdateTag);
        out << "已是最新版" << std::endl;
        return 0;
    }
    out << "新版本 " << version << " " << url << std::endl;
    support::LogPost("开始下载", kCheckUpdateTag);

    UpdateDownloader downloader;
    const std::string target = InstallerPath(downloadDir, version);
    if (!downloader.DownloadFile(url, target, {})) {
        out << "下载失败" << std::endl;
        return 0;
    }
    support::LogPost("下载完成", kDownloadTag);
    out << target << std::endl;
    return 0;
}

}  // namespace update
