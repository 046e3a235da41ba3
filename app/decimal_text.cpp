#include "app/decimal_text.h"

#include <cassert>
#include <charconv>

char* write_fixed(char* out, double value, int decimals)
{
    assert(decimals >= 0 && decimals <= max_fixed_decimals);
    // The room asked of the caller holds every double, so this cannot fail.
    return std::to_chars(out, out + max_fixed_chars, value, std::chars_format::fixed, decimals).ptr;
}

char* write_unsigned(char* out, irr::u32 value)
{
    return std::to_chars(out, out + max_unsigned_chars, value).ptr;
}

void append_fixed(std::string& text, double value, int decimals)
{
    char buffer[max_fixed_chars];
    text.append(buffer, write_fixed(buffer, value, decimals));
}

void append_unsigned(std::string& text, irr::u32 value)
{
    char buffer[max_unsigned_chars];
    text.append(buffer, write_unsigned(buffer, value));
}
