#include "app/platform.h"

#ifdef _WIN32
#include <winsock2.h>

int platform_start_sockets()
{
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
}
#endif
