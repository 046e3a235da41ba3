#ifndef REDEZE_TEXT_DECIMAL_TEXT_H
#define REDEZE_TEXT_DECIMAL_TEXT_H

#include <cstddef>
#include <string>

#include <irrTypes.h>

// Numbers as decimal text for the telemetry and trace files: the very bytes
// of the C library's printf in the "C" locale, written with std::to_chars,
// which parses no format, consults no locale (the point is always '.') and
// allocates nothing. printf's own text was the file format before; the tests
// hold the two against each other.

// Decimals write_fixed takes, at most.
constexpr int max_fixed_decimals = 17;
// Characters write_fixed writes at most: sign, the 309 integer digits of the
// largest double, point, decimals.
constexpr std::size_t max_fixed_chars = 1 + 309 + 1 + max_fixed_decimals;
// Characters write_unsigned writes at most.
constexpr std::size_t max_unsigned_chars = 10;

// Writes value as printf("%.*f", decimals, value) does: rounded to nearest,
// ties to even, on the exact binary value; "-0.000" for negative zero and for
// negatives that round to zero; "nan", "-nan", "inf", "-inf" for the rest.
// decimals in [0, max_fixed_decimals]; out has room for max_fixed_chars.
// Returns one past the last character written (no terminating zero).
char* write_fixed(char* out, double value, int decimals);

// write_fixed's bytes for a single-precision value with 1 to 6 decimals, in
// 64-bit integer arithmetic: such a value times 10^decimals is exact in 44
// bits, so rounding it half to even is printf's rounding. Several times
// faster than write_fixed, for the files that write a line per frame.
template <int decimals>
char* write_fixed_float(char* out, float value);
extern template char* write_fixed_float<1>(char*, float);
extern template char* write_fixed_float<3>(char*, float);
extern template char* write_fixed_float<4>(char*, float);
extern template char* write_fixed_float<6>(char*, float);

// Writes value as printf("%u") does; out has room for max_unsigned_chars.
// Returns one past the last character written.
char* write_unsigned(char* out, irr::u32 value);

// The same, appended to text.
void append_fixed(std::string& text, double value, int decimals);
void append_unsigned(std::string& text, irr::u32 value);

#endif
