#include "display/lidar_view_text.h"

#include "display/display_numbers.h"

using namespace irr;

core::stringw lidar_view_text(const core::stringw& label, bool hit, f32 range_mm)
{
    core::stringw text = label;
    text += L":";
    // Single precision throughout, like the range itself.
    text += hit ? decimal_text(truncate_to_s32(range_mm / 10.f)) : core::stringw(L"0");
    return text;
}
