// The example plug-in's parameters text: any bytes must be read or refused
// with a reason, never crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "examples/front_lidar_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    front_lidar_parameters parameters;
    std::string error;
    if (!parse_front_lidar_parameters(text.c_str(), parameters, error) && error.empty())
        __builtin_trap();
    return 0;
}
