#include "text/decimal_text.h"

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

// "00" to "99" and "000" to "999", for writing digits by the group.
struct digit_groups
{
    char pairs[200];
    char triples[3000];
    constexpr digit_groups() : pairs(), triples()
    {
        for (int i = 0; i < 100; ++i)
        {
            pairs[2 * i] = static_cast<char>('0' + i / 10);
            pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
        for (int i = 0; i < 1000; ++i)
        {
            triples[3 * i] = static_cast<char>('0' + i / 100);
            triples[3 * i + 1] = static_cast<char>('0' + i / 10 % 10);
            triples[3 * i + 2] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr digit_groups digit_table;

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

template <int decimals>
char* write_fixed_float(char* out, float value)
{
    static_assert(decimals >= 1 && decimals <= 6, "the product must fit 44 bits");
    constexpr std::uint64_t scale = ten.of_ten[decimals];
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 23) & 0xff);
    // value = significand * 2^exponent exactly; significand < 2^24.
    const std::uint64_t significand = biased ? (bits & 0x7fffff) | 0x800000u : bits & 0x7fffff;
    const int exponent = (biased ? biased : 1) - 150;
    if (biased == 0xff || exponent > 19)
        return write_fixed(out, value, decimals);       // infinite, NaN, or 2^43 and beyond
    const std::uint64_t product = significand * scale;  // below 2^44
    std::uint64_t scaled;
    if (exponent >= 0)
        scaled = product << exponent;
    else if (exponent < -45)
        scaled = 0;  // under half a unit of the last decimal
    else
    {
        const int shift = -exponent;
        scaled = product >> shift;
        const std::uint64_t rest = product - (scaled << shift);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (scaled & 1)))
            ++scaled;
    }
    if (bits >> 31)
        *out++ = '-';
    std::uint64_t integer = scaled / scale;
    std::uint32_t fraction = static_cast<std::uint32_t>(scaled - integer * scale);

    // The integer part two digits at a time from the right, then the
    // fraction's digits in groups of three.
    // The digits end 8 bytes short of the buffer's end (those 8 zeroed),
    // so that the copy below may always take 8 bytes: a copy of a fixed
    // size is a move of a register, one of a size known only here a call
    // that picks its way by the size. The caller's room (max_fixed_chars)
    // takes the bytes past the digits, which the point and the decimals
    // then overwrite.
    char reversed[32];
    char* const digits_end = reversed + 24;
    std::memset(digits_end, 0, 8);
    char* r = digits_end;
    while (integer >= 100)
    {
        const std::uint64_t pair = integer % 100;
        integer /= 100;
        r -= 2;
        std::memcpy(r, digit_table.pairs + 2 * pair, 2);
    }
    if (integer >= 10)
    {
        r -= 2;
        std::memcpy(r, digit_table.pairs + 2 * integer, 2);
    }
    else
        *--r = static_cast<char>('0' + integer);
    const std::size_t whole = static_cast<std::size_t>(digits_end - r);
    if (whole <= 8)
        std::memcpy(out, r, 8);
    else
        std::memcpy(out, r, whole);
    out += whole;
    *out++ = '.';
    char* end = out + decimals;
    int left = decimals;
    while (left >= 3)
    {
        end -= 3;
        std::memcpy(end, digit_table.triples + 3 * (fraction % 1000), 3);
        fraction /= 1000;
        left -= 3;
    }
    while (left-- > 0)
    {
        *--end = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + decimals;
}
template char* write_fixed_float<1>(char*, float);
template char* write_fixed_float<3>(char*, float);
template char* write_fixed_float<4>(char*, float);
template char* write_fixed_float<6>(char*, float);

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
