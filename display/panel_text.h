#ifndef REDEZE_DISPLAY_PANEL_TEXT_H
#define REDEZE_DISPLAY_PANEL_TEXT_H

#include <irrlicht.h>

// The texts of the speed and lap panel, worked out without any GUI.

// A formatted time in the panel's fixed text buffer: ten wide characters,
// terminator included, so at most nine show. A longer text (a lap of
// 100000 s or more, a best lap of 1000 s or more, an infinite time) is cut
// after its ninth character rather than dropped or widened: "1234.50s  "
// becomes "1234.50s " and "123456.00s" becomes "123456.00".
struct panel_time_text
{
    static constexpr irr::u32 capacity = 10;
    wchar_t text[capacity];
};

// Speed in whole km/h from mm/s, rounded half up in single precision:
// floor(3.6 * speed / 1000 + 0.5) in exactly this order.
irr::s32 speed_kmh(irr::f32 speed_mm_per_s);

// The speed value's text: speed_kmh in decimal.
irr::core::stringw speed_text(irr::f32 speed_mm_per_s);

// A lap time in seconds as "%.2fs", always with a '.' whatever the C locale.
panel_time_text format_lap_time(irr::f32 seconds);

// The best lap time in seconds as "%.2fs  " (two trailing blanks), with a '.'.
panel_time_text format_best_time(irr::f32 seconds);

// What a lap row and the best time show before their first lap.
constexpr const wchar_t* panel_no_lap_name = L"Lap --";
constexpr const wchar_t* panel_no_time = L"---s";

// A lap row's name: "Lap " and the lap's number, counted from 1.
irr::core::stringw lap_name(irr::u32 lap_number);

// Row 0 is the newest lap of lap_times (seconds, oldest first), row 1 the
// one before, and so on; each is named after its lap number counted from 1.
// False, and name and time untouched, when fewer than row + 1 laps are
// done: that row keeps whatever it showed before.
bool lap_row(const irr::core::array<irr::f32>& lap_times, irr::u32 row, irr::core::stringw& name,
             panel_time_text& time);

#endif
