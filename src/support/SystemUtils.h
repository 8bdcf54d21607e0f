#pragma once

#include <string>
#include <vector>

namespace support {

// IPv4 addresses of the machine in interface order, without 0.0.0.0 and
// without loopback addresses.
std::vector<std::string> EnumAdapterAddresses();

// Sends SIGKILL to every process of the current user whose executable name
// equals `name` ignoring ASCII case. Returns how many were signalled. Does not
// wait for them to exit.
int KillProcessByName(const std::string& name);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case), "" on failure.
std::string NewGuidString();

// "%d.%d.%d.%s" from the kernel release, or "0.0.0 NoVersion".
std::string GetOsVersionText();

// "%d.%d.%d": the first three numbers of the product version.
std::string GetAppVersionText();

}  // namespace support
