#pragma once

namespace platform {

// Raises the soft limit on open files to the hard limit, once at start: the
// LAN server keeps every connection of its peers open as a socket, and a
// busy or hostile network can hold far more than the default 1024. False
// when the limit could not be read or raised (the program runs on with the
// old one).
bool RaiseOpenFileLimit();

}  // namespace platform
