// Parses arbitrary descriptor bytes; whatever parses must encode back to a
// descriptor that parses to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ConService/Format/DescriptorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto record = conservice::ParseDescriptor(bytes);
    if (!record) return 0;
    const auto again = conservice::ParseDescriptor(conservice::EncodeDescriptor(*record));
    if (!again || again->type != record->type || again->name != record->name ||
        again->digest != record->digest || again->path != record->path ||
        again->fileFlag != record->fileFlag || again->thumbFlag != record->thumbFlag)
        std::abort();
    return 0;
}
