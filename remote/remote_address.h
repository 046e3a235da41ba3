#ifndef REDEZE_REMOTE_REMOTE_ADDRESS_H
#define REDEZE_REMOTE_REMOTE_ADDRESS_H

#include <cstdint>
#include <string>
#include <vector>

// Where the simulator's server listens and its clients connect:
// "unix:PATH" (a Unix-domain stream socket at PATH) or "tcp:HOST:PORT"
// (HOST a numeric IPv4 address, a bracketed IPv6 one such as [::1], or
// "localhost"; PORT 0 to 65535, 0 letting the system choose); or, for a
// supervisor that made the connections itself (socket pairs), "fd:N" or
// "fd:N,M,...": already connected sockets inherited as these descriptors,
// one per client, in the order the remote cars take them.
struct remote_address
{
    enum class kind
    {
        unix_socket,
        tcp,
        descriptors,
    };
    kind type = kind::unix_socket;
    std::string path;  // unix: the socket's file
    std::string host;  // tcp: as written, brackets removed
    std::uint16_t port = 0;
    std::vector<int> fds;  // descriptors: the connected sockets
};

// The longest Unix socket path the system takes (sun_path less its NUL).
constexpr std::size_t max_unix_socket_path = 107;

// False with one line in error ("'tcp:1.2.3.4' has no port: write tcp:HOST:PORT").
bool parse_remote_address(const std::string& text, remote_address& out, std::string& error);
// The address as parse_remote_address reads it.
std::string address_text(const remote_address& address);
// A Unix socket, or TCP on 127.0.0.0/8, ::1 or localhost: reachable from
// this machine only.
bool is_local(const remote_address& address);

#endif
