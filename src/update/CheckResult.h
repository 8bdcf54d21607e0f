#pragma once

#include <string>

#include "update/UpdateFailure.h"

namespace update {

// What an update check found.
enum class CheckKind {
    kOffered,   // an installer is offered: url and version are set
    kUpToDate,  // the service offers nothing for this version
    kFailed,    // the check could not tell; `failure` says why
};

struct CheckResult {
    CheckKind kind = CheckKind::kFailed;
    UpdateFailure failure;  // kFailed only
    std::string url;        // kOffered only
    std::string version;    // kOffered only: a plain version text (IsPlainVersion)
};

}  // namespace update
