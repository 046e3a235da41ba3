#include "display/panel_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "display/display_numbers.h"

using namespace irr;

namespace
{
// std::to_chars gives what printf's "%.2f" gives in the "C" locale whatever
// the program's locale, so the decimal separator is always a point.
panel_time_text format_time(f32 seconds, const char* suffix)
{
    // Any f32 with two decimals fits in 48 characters (FLT_MAX has 39
    // digits), with room left for the suffix; what does not fit the panel
    // is cut below.
    char full[64];
    std::to_chars_result result =
        std::to_chars(full, full + 48, static_cast<double>(seconds), std::chars_format::fixed, 2);
    if (result.ec != std::errc())
        result.ptr = full;
    char* end = result.ptr;
    for (const char* c = suffix; *c && end < full + sizeof(full) - 1; ++c)
        *end++ = *c;
    *end = '\0';

    panel_time_text time;
    u32 i = 0;
    for (; i + 1 < panel_time_text::capacity && full[i]; ++i)
        time.text[i] = static_cast<wchar_t>(full[i]);
    time.text[i] = L'\0';
    return time;
}
}  // namespace

s32 speed_kmh(f32 speed_mm_per_s)
{
    const f32 kmh = std::floor(3.6f * speed_mm_per_s / 1000.f + 0.5f);
    return truncate_to_s32(kmh);
}

core::stringw speed_text(f32 speed_mm_per_s)
{
    return decimal_text(speed_kmh(speed_mm_per_s));
}

panel_time_text format_lap_time(f32 seconds)
{
    return format_time(seconds, "s");
}

panel_time_text format_best_time(f32 seconds)
{
    return format_time(seconds, "s  ");
}

core::stringw lap_name(u32 lap_number)
{
    // Not the engine's string from a number: GCC at -O3 warns of its buffer.
    core::stringw name = L"Lap ";
    name += std::to_wstring(lap_number).c_str();
    return name;
}

bool lap_row(const core::array<f32>& lap_times, u32 row, core::stringw& name, panel_time_text& time)
{
    const u32 laps = lap_times.size();
    if (row >= laps)
        return false;
    const u32 lap_number = laps - row;
    name = lap_name(lap_number);
    time = format_lap_time(lap_times[lap_number - 1]);
    return true;
}
