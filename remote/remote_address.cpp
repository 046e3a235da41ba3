#include "remote/remote_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>

namespace
{
bool numeric_host(const std::string& host, bool& v6)
{
    unsigned char bytes[16];
    if (inet_pton(AF_INET, host.c_str(), bytes) == 1)
    {
        v6 = false;
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), bytes) == 1)
    {
        v6 = true;
        return true;
    }
    return false;
}
}  // namespace

bool parse_remote_address(const std::string& text, remote_address& out, std::string& error)
{
    out = remote_address();
    if (text.compare(0, 5, "unix:") == 0)
    {
        out.type = remote_address::kind::unix_socket;
        out.path = text.substr(5);
        if (out.path.empty())
        {
            error = "'" + text + "' names no socket file: write unix:PATH";
            return false;
        }
        if (out.path.size() > max_unix_socket_path)
        {
            error = "the socket path of '" + text + "' is " + std::to_string(out.path.size()) +
                    " bytes long; Unix sockets take at most " + std::to_string(max_unix_socket_path);
            return false;
        }
        if (out.path.find('\0') != std::string::npos)
        {
            error = "the socket path of '" + text + "' holds a NUL byte";
            return false;
        }
        return true;
    }
    if (text.compare(0, 4, "tcp:") == 0)
    {
        out.type = remote_address::kind::tcp;
        const std::string rest = text.substr(4);
        std::string port;
        if (!rest.empty() && rest[0] == '[')
        {
            const std::size_t close = rest.find(']');
            if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            {
                error = "'" + text + "' is not tcp:[IPV6]:PORT";
                return false;
            }
            out.host = rest.substr(1, close - 1);
            port = rest.substr(close + 2);
        }
        else
        {
            const std::size_t colon = rest.rfind(':');
            if (colon == std::string::npos)
            {
                error = "'" + text + "' has no port: write tcp:HOST:PORT";
                return false;
            }
            out.host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
        }
        bool v6 = false;
        if (out.host != "localhost" && (!numeric_host(out.host, v6) || (v6 && rest[0] != '[')))
        {
            error = "the host of '" + text +
                    "' is not a numeric address (such as 127.0.0.1 or [::1]) nor localhost";
            return false;
        }
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::atoi(port.c_str()) > 65535)
        {
            error = "the port of '" + text + "' is not a whole number from 0 to 65535";
            return false;
        }
        out.port = static_cast<std::uint16_t>(std::atoi(port.c_str()));
        return true;
    }
    if (text.compare(0, 3, "fd:") == 0)
    {
        out.type = remote_address::kind::descriptors;
        std::size_t at = 3;
        while (at <= text.size())
        {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            const std::string n = text.substr(at, comma - at);
            if (n.empty() || n.size() > 5 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(n.c_str()) < 3)
            {
                error = "'" + text + "' is not fd:N[,N...] with descriptors from 3 up";
                return false;
            }
            const int fd = std::atoi(n.c_str());
            // One client a socket: a descriptor given twice would wait for
            // a second join on a socket whose client has joined.
            if (std::find(out.fds.begin(), out.fds.end(), fd) != out.fds.end())
            {
                error = "'" + text + "' names descriptor " + std::to_string(fd) +
                        " twice: each client needs a socket of its own";
                return false;
            }
            out.fds.push_back(fd);
            at = comma + 1;
        }
        return true;
    }
    error = "'" + text + "' is not unix:PATH, tcp:HOST:PORT nor fd:N";
    return false;
}

std::string address_text(const remote_address& address)
{
    if (address.type == remote_address::kind::descriptors)
    {
        std::string text = "fd:";
        for (std::size_t i = 0; i < address.fds.size(); ++i)
            text += (i ? "," : "") + std::to_string(address.fds[i]);
        return text;
    }
    if (address.type == remote_address::kind::unix_socket)
        return "unix:" + address.path;
    const bool v6 = address.host.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
}

bool is_local(const remote_address& address)
{
    if (address.type != remote_address::kind::tcp || address.host == "localhost")
        return true;
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.host.c_str(), bytes) == 1)
        return bytes[0] == 127;
    if (inet_pton(AF_INET6, address.host.c_str(), bytes) == 1)
    {
        static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 16; ++i)
            if (bytes[i] != loopback[i])
                return false;
        return true;
    }
    return false;
}
