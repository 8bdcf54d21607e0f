#include "library/EntryLoader.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "ConService/Format/WireFormat.h"
#include "ConService/Service.h"
#include "library/JpegSize.h"
#include "library/LibraryToasts.h"
#include "library/VideoEntry.h"
#include "platform/CodePage.h"
#include "support/Digest.h"
#include "support/VrLayoutProbe.h"

namespace library {
namespace {

int Pixels(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 && value < 1000000 ? static_cast<int>(value) : 0;
}

std::uint64_t Bytes(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

// Tells the catalogue what the feed and the browser page show of the video.
void TellFacts(conservice::Service& service, const std::string& digest, const LoadResult& result) {
    conservice::MediaFacts facts;
    const double milliseconds = std::strtod(result.probe.Duration.c_str(), nullptr);
    facts.seconds = milliseconds > 0 ? static_cast<std::int64_t>(milliseconds / 1000 + 0.5) : 0;
    facts.width = Pixels(result.probe.Width);
    facts.height = Pixels(result.probe.Height);
    facts.size = Bytes(result.probe.FileSize);
    facts.layout = result.layout;
    service.SetMediaFacts(digest, facts);
}

}  // namespace

LoadResult LoadEntry(const LoadRequest& request, conservice::Service& service) {
    LoadResult result;
    result.id = request.id;
    result.path = request.path;
    // A rebuilt entry shows its picture even when its file has gone.
    if (request.published && !request.thumbnailPath.empty())
        result.thumbnailUsable = JpegFileSize(request.thumbnailPath).width > 0;
    struct stat info {};
    if (::stat(request.path.c_str(), &info) != 0) {
        result.kind = LoadResult::Kind::Missing;
        return result;
    }
    // A pipe or a device would hang the probe (and the shutdown waiting for it).
    if (!S_ISREG(info.st_mode)) {
        result.kind = LoadResult::Kind::Unreadable;
        return result;
    }

    std::optional<std::string> narrow;
    if (request.published == 0) {
        result.list = CatalogueListFor(request.state);
        narrow = platform::NativeToNarrow(request.path);
        if (!narrow) {
            result.kind = LoadResult::Kind::Refused;
            result.toast = kToastPathNotSharable;
            result.why = "the path has characters the " + platform::NarrowCodePage() +
                         " code page cannot represent";
            return result;
        }
        if (narrow->size() > kMaxNarrowPathBytes) {
            result.kind = LoadResult::Kind::Refused;
            result.toast = kToastPathNotSharable;
            result.why = "the path is longer than 511 bytes in the narrow code page";
            return result;
        }
    }

    // Probed before it is published: phones never see a file that turns out
    // to hold no video.
    result.probe = support::ProbeMediaFile(request.path);
    const auto& p = result.probe;
    const bool complete =
        !p.Duration.empty() && !p.FileSize.empty() && !p.Width.empty() && !p.Height.empty();
    if (!complete) {
        result.kind = LoadResult::Kind::Unreadable;
        return result;
    }
    result.layout = support::ProbeVrLayout(request.path, Pixels(p.Width), Pixels(p.Height));
    if (narrow) {
        std::string digest;
        std::string why;
        const int added = service.AddFile(*narrow, result.list, &digest, &why);
        if (added != conservice::Service::kAdded) {
            result.kind = LoadResult::Kind::Refused;
            if (added == conservice::Service::kNotSaved) {
                // Phones would list a file the HTTP server cannot find.
                result.toast = kToastNotSaved;
                result.why = why;
            } else if (added == conservice::Service::kListFull) {
                result.toast = kToastCatalogueFull;
                result.why = "list " + std::to_string(result.list) + " of the catalogue is full";
            } else if (const std::size_t slash = narrow->rfind('/');
                       slash != std::string::npos &&
                       narrow->size() - slash - 1 > conservice::kMaxNameBytes) {
                result.toast = kToastNameTooLong;
                result.why = "the file name is longer than 60 bytes in the narrow code page";
            } else {
                // No folder in the path (a relative one), or an empty name.
                result.toast = kToastPathNotSharable;
                result.why = "the catalogue takes only a full path to a file";
            }
            return result;
        }
        result.publishedNow = true;
        result.narrowPath = *narrow;
        result.digest = digest;
        // NativeToNarrow succeeded, so the way back does too.
        result.path = platform::NarrowToNative(*narrow).value_or(request.path);
        TellFacts(service, digest, result);
    } else if (const auto rebuilt = platform::NativeToNarrow(request.path)) {
        // A record rebuilt from the catalogue is named by its narrow path.
        TellFacts(service, support::Md5Hex(*rebuilt), result);
    }
    result.kind = LoadResult::Kind::Ready;
    return result;
}

}  // namespace library
