// A race car's --car value: any bytes are read or refused with one line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "options/car_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    car_entry car;
    std::string error;
    if (read_car_entry(text, car, error))
    {
        // Nothing is lost or made up: the value is the library, then ':'
        // and the parameters when there are any.
        if (car.library.empty() && !car.parameters.empty())
            __builtin_trap();
        if (text != car.library && text != car.library + ":" + car.parameters)
            __builtin_trap();
    }
    else if (error.empty() || error.find('\n') != std::string::npos)
        __builtin_trap();
    return 0;
}
