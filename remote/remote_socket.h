#ifndef REDEZE_REMOTE_REMOTE_SOCKET_H
#define REDEZE_REMOTE_REMOTE_SOCKET_H

#include <string>

#include "remote/remote_address.h"

// The sockets of the remote protocol (POSIX): the server's listening socket
// and a client's connection. Descriptors are close-on-exec.

// A listening socket at address, or -1 with one line in error. A Unix
// socket file left by a server that has gone (nobody accepts on it) is
// replaced; a file that is not a socket, or a socket someone listens on, is
// left alone and refused ("address in use"). bound: the address as bound
// (a TCP port 0 replaced by the one the system chose).
int listen_on(const remote_address& address, std::string& bound, std::string& error);
// The next connection on listener within timeout_ms, or -1 (error empty on
// a timeout or a signal, else the fault).
int accept_connection(int listener, int timeout_ms, std::string& error);
// A connection to address within timeout_ms, or -1 with one line in error.
int connect_to(const remote_address& address, int timeout_ms, std::string& error);
// Small messages go out at once on TCP (Nagle's delay would hold a
// command for up to 40 ms).
void set_no_delay(int fd);

#endif
