#include "window/race_panel_text.h"

#include "display/panel_text.h"

irr::core::stringw race_panel_row(std::size_t position, unsigned car, irr::u32 laps, irr::f32 last_lap_s,
                                  bool viewed)
{
    irr::core::stringw row = viewed ? L"> " : L"  ";
    row += static_cast<irr::u32>(position);
    row += L"  car ";
    row += car;
    row += L"  lap ";
    row += laps;
    row += L"  ";
    row += laps > 0 ? format_lap_time(last_lap_s).text : panel_no_time;
    return row;
}
