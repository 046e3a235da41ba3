#ifndef REDEZE_APP_PLATFORM_H
#define REDEZE_APP_PLATFORM_H

#include <string>

// The one place for calls that only exist on some operating systems.
#ifdef _WIN32
// Windows Sockets start-up, version 2.2. Returns WSAStartup's result:
// 0 on success, else the error code.
int platform_start_sockets();
#endif

// Shared libraries loaded at run time (dlopen on POSIX, LoadLibrary on
// Windows). Opens the library at path; null on failure, with the system's
// reason in error. A library that is opened is never closed again: objects
// it made may still be in use until the process ends.
void* platform_open_library(const std::string& path, std::string& error);
// Address of the exported C symbol name in an opened library; null when the
// library does not export it, with the reason in error.
void* platform_find_symbol(void* library, const char* name, std::string& error);

#endif
