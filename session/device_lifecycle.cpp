#include "session/device_lifecycle.h"

std::mutex& device_lifecycle()
{
    static std::mutex mutex;
    return mutex;
}
