#ifndef REDEZE_DISPLAY_DISPLAY_NUMBERS_H
#define REDEZE_DISPLAY_DISPLAY_NUMBERS_H

#include <irrlicht.h>

// Truncates towards zero, like a plain cast. A plain cast is undefined
// outside the s32 range, which a runaway command or speed could reach, so
// such values saturate at the range's ends and NaN gives 0.
irr::s32 truncate_to_s32(double value);

// Decimal digits without leading zeros, '-' before a negative value, "0"
// for zero; the whole s32 range, the most negative value included.
irr::core::stringw decimal_text(irr::s32 value);

#endif
