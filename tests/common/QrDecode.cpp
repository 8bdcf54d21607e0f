#include "common/QrDecode.h"

#include "common/TestUtil.h"

namespace testutil {

std::string DecodeQr(const std::string& imagePath) {
    std::string output;
    const int status = RunCommand(
        "zbarimg --nodbus --quiet --raw -Sdisable -Sqrcode.enable '" + imagePath + "'", &output);
    if (status != 0) return "zbarimg: exit " + std::to_string(status) + ": " + output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

}  // namespace testutil
