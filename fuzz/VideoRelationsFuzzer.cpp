// VideoRelation.xml is read once at start and may have been edited by hand or
// cut short. Every relation that loads has both paths, and the relations
// write out as a file that loads to the same list.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ScratchFile.h"
#include "library/VideoRelations.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile file("VideoRelation.xml");
    file.Write(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<library::VideoRelation> relations;
    library::LoadRelations(file.Path(), &relations);
    for (const library::VideoRelation& r : relations) {
        if (r.sourcePath.isEmpty() || r.targetPath.isEmpty()) std::abort();
    }

    file.Write(library::FormatRelations(relations));
    std::vector<library::VideoRelation> again;
    library::LoadRelations(file.Path(), &again);
    if (again.size() != relations.size()) std::abort();
    for (std::size_t i = 0; i < relations.size(); ++i) {
        if (again[i].sourcePath != relations[i].sourcePath ||
            again[i].targetPath != relations[i].targetPath)
            std::abort();
    }
    return 0;
}
