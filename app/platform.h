#ifndef REDEZE_APP_PLATFORM_H
#define REDEZE_APP_PLATFORM_H

// The application's one call that only exists on some operating systems.
#ifdef _WIN32
// Windows Sockets start-up, version 2.2. Returns WSAStartup's result:
// 0 on success, else the error code.
int platform_start_sockets();
#endif

#endif
