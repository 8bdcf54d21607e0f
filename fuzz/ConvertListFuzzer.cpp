// ConvertList.xml is read back at every start and may have been edited by
// hand or cut short. Whatever loads must write out as a list that loads to
// the same items.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ScratchFile.h"
#include "transcode/ConvertListFile.h"

namespace {

using transcode::ConvertListItem;

bool Same(const ConvertListItem& a, const ConvertListItem& b) {
    return a.videoName == b.videoName && a.videoPath == b.videoPath &&
           a.videoSize == b.videoSize && a.videoScreenPath == b.videoScreenPath &&
           a.videoTime == b.videoTime && a.videoWidth == b.videoWidth &&
           a.videoHeight == b.videoHeight && a.videoConvertType == b.videoConvertType;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile file("ConvertList.xml");
    file.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto items = transcode::ReadConvertList(file.Path());
    if (!items) return 0;

    file.Write(transcode::ConvertListXml(*items));
    const auto again = transcode::ReadConvertList(file.Path());
    if (!again || again->size() != items->size()) std::abort();
    for (std::size_t i = 0; i < items->size(); ++i) {
        if (!Same((*items)[i], (*again)[i])) std::abort();
    }
    return 0;
}
