#pragma once

#include <string>
#include <vector>

namespace platform {

// A later copy's side: hands `paths` (absolute) to the copy listening on
// `socketPath` and waits until it has taken them. The socket must be this
// user's, and so must the process behind it. A copy still starting may not
// listen yet: connecting is tried again until `timeoutMs` runs out.
// False with `error` set when the files were not handed over.
bool HandOverToRunningCopy(const std::string& socketPath, const std::vector<std::string>& paths,
                           int timeoutMs, std::string* error);

}  // namespace platform
