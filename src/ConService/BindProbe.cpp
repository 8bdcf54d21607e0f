/*
 * Tries the bind the server will make on a throwaway socket, and turns the outcome into an error
 * text or an empty string.
 */
#include "ConService/BindProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace conservice {

std::string BindProbe(const std::string& address, int port) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1)
        return "\"" + address + "\" is no IPv4 address";
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::strerror(errno);
    const int on = 1;
    std::string why;
    // The first failing step stops the chain. errno is turned into text before close, which could
    // change it.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
        why = std::strerror(errno);
    ::close(fd);
    return why;
}

}  // namespace conservice
