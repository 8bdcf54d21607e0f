#pragma once

#include <string>

typedef void CURL;

namespace http {

// The file named by ZORVIK_CA_FILE (a PEM bundle), or "" when it is unset.
// When set, it replaces the system's trusted certificates for every request
// the program makes to the update service and for the installer download.
std::string TrustedCaFile();

// Applies the trust store: ZORVIK_CA_FILE alone when it is set, the system's
// store otherwise. The certificate chain and its dates are always verified;
// `checkHostName` decides whether the certificate must also name the host.
void ApplyTls(CURL* curl, bool checkHostName);

// Makes libcurl's process-wide initialisation happen once, thread-safely.
void EnsureCurlGlobalInit();

}  // namespace http
