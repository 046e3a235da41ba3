#include "app/decimal_text.h"

#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace
{
// 10^k for k up to max_fixed_decimals (10^17 < 2^57).
struct powers
{
    std::uint64_t of_ten[max_fixed_decimals + 1];
    constexpr powers() : of_ten()
    {
        std::uint64_t p = 1;
        for (int k = 0; k <= max_fixed_decimals; ++k, p *= 10)
            of_ten[k] = p;
    }
};
constexpr powers ten;

// The telemetry's and the trace's values (readings, speeds, positions) in
// integer arithmetic: |value| * 10^decimals is m * 10^decimals / 2^shift
// exactly (m the 53-bit significand), rounded half to even: the very digits
// to_chars writes, at a fraction of its cost. Only values whose scaled
// magnitude fits 64 bits take this way; false leaves the rest to to_chars.
bool write_fixed_scaled(char*& out, double value, int decimals)
{
#if defined(__SIZEOF_INT128__)
    using u128 = unsigned __int128;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7ff)
        return false;  // infinite or NaN
    // value = significand * 2^exponent, exactly.
    const std::uint64_t significand = biased ? fraction | (std::uint64_t(1) << 52) : fraction;
    const int exponent = (biased ? biased : 1) - 1075;
    const u128 product = u128(significand) * ten.of_ten[decimals];  // below 2^110
    u128 scaled;
    if (exponent >= 0)
    {
        if (exponent >= 14)
            return false;
        scaled = product << exponent;  // below 2^124
    }
    else
    {
        const int shift = -exponent;
        if (shift >= 127)
            scaled = 0;  // under half a unit of the last decimal
        else
        {
            scaled = product >> shift;
            const u128 rest = product - (scaled << shift);
            const u128 half = u128(1) << (shift - 1);
            if (rest > half || (rest == half && (scaled & 1)))
                ++scaled;
        }
    }
    if (scaled >> 64)
        return false;
    const std::uint64_t whole = static_cast<std::uint64_t>(scaled);
    // The files' six decimals divide by a constant, which needs no division.
    const std::uint64_t integer = decimals == 6 ? whole / 1000000 : whole / ten.of_ten[decimals];
    std::uint64_t digits = whole - integer * ten.of_ten[decimals];

    if (negative)
        *out++ = '-';
    out = std::to_chars(out, out + 20, integer).ptr;
    if (decimals > 0)
    {
        *out = '.';
        for (int i = decimals; i > 0; --i)
        {
            out[i] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        out += decimals + 1;
    }
    return true;
#else
    (void)out;
    (void)value;
    (void)decimals;
    return false;
#endif
}
}  // namespace

char* write_fixed(char* out, double value, int decimals)
{
    assert(decimals >= 0 && decimals <= max_fixed_decimals);
    if (write_fixed_scaled(out, value, decimals))
        return out;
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
