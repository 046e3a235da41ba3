#include "app/platform.h"

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>

int platform_start_sockets()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}
#endif
