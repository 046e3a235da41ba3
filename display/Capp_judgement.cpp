#include "app/Capp.h"

using namespace irr;

namespace
{
const video::SColor judgement_colour(0xFFFF0000);

// Window pixels: under the best row, and right of the time column, in the
// lap rows' 36-pixel grid.
gui::IGUIStaticText* add_mark(Capp& app, const wchar_t* text, s32 x1, s32 y1, s32 x2, s32 y2)
{
    gui::IGUIStaticText* mark =
        app.guienv->addStaticText(text, core::recti(x1, y1, x2, y2), false, false, nullptr, -1, false);
    mark->setOverrideColor(judgement_colour);
    if (app.font_small)
        mark->setOverrideFont(app.font_small);
    return mark;
}
}  // namespace

void Capp::show_judgement(bool contact, const bool* valid_newest_first, u32 laps_shown)
{
    if (!wall_text)
    {
        wall_text = add_mark(*this, L"WALL", 10, 154, 110, 190);
        for (u32 row = 0; row < 3; ++row)
            lap_mark_texts[row] = add_mark(*this, L"", 210, 10 + 36 * static_cast<s32>(row), 310,
                                           46 + 36 * static_cast<s32>(row));
    }
    wall_text->setVisible(contact);
    for (u32 row = 0; row < 3 && row < laps_shown; ++row)
    {
        const wchar_t* const mark = valid_newest_first[row] ? L"" : L"invalid";
        if (core::stringw(mark) != lap_mark_texts[row]->getText())
            lap_mark_texts[row]->setText(mark);
    }
}
