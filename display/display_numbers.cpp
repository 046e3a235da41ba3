#include "display/display_numbers.h"

#include <charconv>
#include <limits>

using namespace irr;

s32 truncate_to_s32(double value)
{
    if (value != value)
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<s32>::max()))
        return std::numeric_limits<s32>::max();
    if (value <= static_cast<double>(std::numeric_limits<s32>::min()))
        return std::numeric_limits<s32>::min();
    return static_cast<s32>(value);
}

core::stringw decimal_text(s32 value)
{
    // The engine's own integer constructor negates its argument, which
    // overflows for the most negative value.
    char digits[16];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits) - 1, value);
    *result.ptr = '\0';
    return core::stringw(digits);
}
