#include "app/Capp.h"

#include <cwchar>

#include "display/panel_text.h"
#include "sim/Crobot_animator.h"

using namespace irr;

namespace
{
// No border, word wrap on, child of the GUI root, no ID, no background.
gui::IGUIStaticText* add_text(gui::IGUIEnvironment* guienv, const wchar_t* text, s32 x1, s32 y1, s32 x2,
                              s32 y2)
{
    return guienv->addStaticText(text, core::recti(x1, y1, x2, y2), false, true, nullptr, -1, false);
}

// A word-wrapped text lays its lines out again on every setText; most
// frames show the same speed and the same laps, so unchanged texts are left
// alone.
void refresh(gui::IGUIStaticText* text, const wchar_t* content)
{
    const wchar_t* const shown = text->getText();
    if (!shown || std::wcscmp(shown, content) != 0)
        text->setText(content);
}
}  // namespace

void Capp::create_panel()
{
    // Window pixels. Speed at the top right, its value right-aligned against
    // the unit; lap rows of 36 pixels at the top left, labels from x 10 to
    // 110, times from 110 to 210.
    speed_unit_text = add_text(guienv, L"Km/h", 1700, 20, 1800, 120);
    speed_value_text = add_text(guienv, L"--", 1500, 20, 1700, 120);
    lap_name_text_1 = add_text(guienv, panel_no_lap_name, 10, 10, 110, 46);
    lap_name_text_2 = add_text(guienv, panel_no_lap_name, 10, 46, 110, 82);
    lap_name_text_3 = add_text(guienv, panel_no_lap_name, 10, 82, 110, 118);
    best_name_text = add_text(guienv, L"Best ", 10, 118, 110, 154);
    lap_time_text_1 = add_text(guienv, panel_no_time, 110, 10, 210, 46);
    lap_time_text_2 = add_text(guienv, panel_no_time, 110, 46, 210, 82);
    lap_time_text_3 = add_text(guienv, panel_no_time, 110, 82, 210, 118);
    best_time_text = add_text(guienv, panel_no_time, 110, 118, 210, 154);

    speed_unit_text->setOverrideFont(font_small);
    speed_value_text->setOverrideFont(font_large);
    speed_unit_text->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_UPPERLEFT);
    speed_value_text->setTextAlignment(gui::EGUIA_LOWERRIGHT, gui::EGUIA_UPPERLEFT);

    // The lap texts keep the engine's default alignment (upper left).
    gui::IGUIStaticText* const lap_texts[] = {lap_name_text_1, lap_name_text_2, lap_name_text_3,
                                              best_name_text,  lap_time_text_1, lap_time_text_2,
                                              lap_time_text_3, best_time_text};
    for (gui::IGUIStaticText* text : lap_texts)
        text->setOverrideFont(font_small);
}

void Capp::update_panel()
{
    refresh(speed_value_text, speed_text(robot_animator->speed).c_str());

    // Only rows that have a lap are written: after a race reset the old
    // texts stay until new laps replace them row by row.
    gui::IGUIStaticText* const name_texts[] = {lap_name_text_1, lap_name_text_2, lap_name_text_3};
    gui::IGUIStaticText* const time_texts[] = {lap_time_text_1, lap_time_text_2, lap_time_text_3};
    core::stringw name;
    panel_time_text time;
    for (u32 row = 0; row < 3; ++row)
    {
        if (!lap_row(lap_times, row, name, time))
            break;
        refresh(name_texts[row], name.c_str());
        refresh(time_texts[row], time.text);
    }
    if (!lap_times.empty())
        refresh(best_time_text, format_best_time(best_lap_seconds).text);
}
