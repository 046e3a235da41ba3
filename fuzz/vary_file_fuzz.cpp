// The vary file's reader (options/vary_file.h): any bytes must be read into
// ranges that keep within the parameters' bounds, or refused with a
// one-line reason and the request left alone, never crash, and within a
// second.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "options/vary_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fuzz_deadline deadline;
    vary_request request;
    request.preset = "untouched";
    std::string error;
    if (read_vary_text(text, request, error))
    {
        std::string unexpected;
        if (!check_ranges(request.ranges, unexpected))
            __builtin_trap();
        // Whatever was read draws a car within the bounds.
        const car_variation car = draw_car_variation(request.ranges, static_cast<irr::u32>(size));
        for (int i = 0; i < vary_parameter_count; ++i)
        {
            const vary_parameter p = static_cast<vary_parameter>(i);
            const double value = parameter_value(car, p);
            if (!(value >= static_cast<float>(parameter_info(p).lowest) &&
                  value <= static_cast<float>(parameter_info(p).highest)))
                __builtin_trap();
        }
    }
    else if (error.empty() || error.find('\n') != std::string::npos || request.preset != "untouched")
        __builtin_trap();
    deadline.check_met();
    return 0;
}
