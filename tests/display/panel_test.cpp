/*
 * Drives the race panel of a Capp without a window and reads back its ten static texts. The
 * fixture wires a null device, two fonts and an animator into the app and creates the panel. Tests
 * then change the animator's speed or the lap data and call update_panel(), which carries that
 * state into the texts; a change shows up only after that call.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Capp.h"
#include "sim/Crobot_animator.h"
#include "tests/support/null_engine.h"

using namespace irr;

namespace
{
// A Capp with only what the panel needs: the GUI of a null device and two
// distinct fonts, no archive and no scene. The Capp owns the device.
class Panel : public testing::Test
{
protected:
    // create_panel() comes last because the texts take their parent from guienv and their fonts
    // from the two font members.
    Panel()
        : app(null_options()),
          small(new recording_font),
          large(new recording_font),
          robot(new Crobot_animator)
    {
        app.device = quiet_null_device();
        app.guienv = app.device->getGUIEnvironment();
        app.font_small = small;
        app.font_large = large;
        app.robot_animator = robot;
        app.create_panel();
    }

    ~Panel() override
    {
        // The app is destroyed after this body, so its pointer is cleared first and its destructor
        // never meets a dropped animator.
        app.robot_animator = nullptr;
        robot->drop();
        // The texts still hold the fonts until the device goes with the app.
        small->drop();
        large->drop();
    }

    void complete_lap(f32 seconds)
    {
        // Zero in best_lap_seconds means no best yet, so the first lap is taken whatever its time;
        // laps of 12.5, 11.25 and 13 leave 12.5, 11.25 and 11.25 in turn.
        app.lap_times.push_back(seconds);
        if (app.best_lap_seconds == 0.f || seconds < app.best_lap_seconds)
            app.best_lap_seconds = seconds;
    }

    // The ten texts, row by row: speed unit and value, then each label
    // followed by its time.
    std::vector<core::stringw> texts() const
    {
        std::vector<core::stringw> all;
        for (gui::IGUIStaticText* text : all_texts())
            all.push_back(text->getText());
        return all;
    }

    std::vector<gui::IGUIStaticText*> all_texts() const
    {
        // The expected rows in the tests follow this order, so a change here must be made there
        // too.
        return {app.speed_unit_text, app.speed_value_text, app.lap_name_text_1, app.lap_time_text_1,
                app.lap_name_text_2, app.lap_time_text_2,  app.lap_name_text_3, app.lap_time_text_3,
                app.best_name_text,  app.best_time_text};
    }

    Capp app;
    recording_font* small;
    recording_font* large;
    Crobot_animator* robot;
};

std::vector<core::stringw> row_texts(std::initializer_list<const wchar_t*> texts)
{
    std::vector<core::stringw> all;
    for (const wchar_t* text : texts)
        all.push_back(text);
    return all;
}

// The static text has no getter for its text alignment; its attributes
// carry it by name ("upperLeft", "lowerRight", ...).
std::string alignment(gui::IGUIStaticText* text, io::IFileSystem* filesystem, const char* name)
{
    io::IAttributes* attributes = filesystem->createEmptyAttributes();
    text->serializeAttributes(attributes);
    const std::string value = attributes->getAttributeAsString(name).c_str();
    // The set belongs to the caller and is dropped here, after the value has been copied out.
    attributes->drop();
    return value;
}
}  // namespace

TEST_F(Panel, TextsStartInPlaceWithTheirFonts)
{
    // Rows are 36 pixels high from y = 10, so the third starts at 10 + 2 * 36 = 82. The speed
    // value is right-aligned against x = 1700, where its unit starts, so longer numbers grow to
    // the left.
    const struct
    {
        gui::IGUIStaticText* text;
        const wchar_t* initial;
        core::recti rectangle;
        gui::IGUIFont* font;
        const char* horizontal;
    } cases[] = {
        {app.speed_unit_text, L"Km/h", core::recti(1700, 20, 1800, 120), small, "upperLeft"},
        {app.speed_value_text, L"--", core::recti(1500, 20, 1700, 120), large, "lowerRight"},
        {app.lap_name_text_1, L"Lap --", core::recti(10, 10, 110, 46), small, "upperLeft"},
        {app.lap_name_text_2, L"Lap --", core::recti(10, 46, 110, 82), small, "upperLeft"},
        {app.lap_name_text_3, L"Lap --", core::recti(10, 82, 110, 118), small, "upperLeft"},
        {app.best_name_text, L"Best ", core::recti(10, 118, 110, 154), small, "upperLeft"},
        {app.lap_time_text_1, L"---s", core::recti(110, 10, 210, 46), small, "upperLeft"},
        {app.lap_time_text_2, L"---s", core::recti(110, 46, 210, 82), small, "upperLeft"},
        {app.lap_time_text_3, L"---s", core::recti(110, 82, 210, 118), small, "upperLeft"},
        {app.best_time_text, L"---s", core::recti(110, 118, 210, 154), small, "upperLeft"},
    };
    io::IFileSystem* filesystem = app.device->getFileSystem();
    for (const auto& c : cases)
    {
        ASSERT_NE(nullptr, c.text);
        SCOPED_TRACE(core::stringc(c.initial).c_str());
        EXPECT_EQ(core::stringw(c.initial), c.text->getText());
        EXPECT_EQ(c.rectangle, c.text->getAbsolutePosition());
        EXPECT_EQ(app.guienv->getRootGUIElement(), c.text->getParent());
        EXPECT_EQ(c.font, c.text->getOverrideFont());
        EXPECT_EQ(c.horizontal, alignment(c.text, filesystem, "HTextAlign"));
        EXPECT_EQ("upperLeft", alignment(c.text, filesystem, "VTextAlign"));
        EXPECT_TRUE(c.text->isWordWrapEnabled());
        EXPECT_FALSE(c.text->isDrawBorderEnabled());
        EXPECT_FALSE(c.text->isDrawBackgroundEnabled());
        EXPECT_FALSE(c.text->isOverrideColorEnabled());
        EXPECT_EQ(-1, c.text->getID());
    }
}

TEST_F(Panel, SpeedIsWrittenEveryFrame)
{
    // 1250 mm/s * 0.0036 = 4.5 km/h, which rounds up to 5; the zero after it must overwrite that
    // 5.
    robot->speed = 1250.f;
    app.update_panel();
    EXPECT_EQ(core::stringw(L"5"), app.speed_value_text->getText());
    robot->speed = 0.f;
    app.update_panel();
    EXPECT_EQ(core::stringw(L"0"), app.speed_value_text->getText());
}

TEST_F(Panel, RowsFillNewestFirstAsLapsComplete)
{
    const f32 lap_seconds[] = {12.5f, 11.25f, 13.f, 10.75f, 14.f};
    // Entry i is the whole panel after lap i + 1. There are three lap rows, so lap 4 pushes lap 1
    // out. The best time drops with laps 2 and 4 and stays put through the slower laps 3 and 5.
    const std::vector<core::stringw> expected[] = {
        row_texts({L"Km/h", L"0", L"Lap 1", L"12.50s", L"Lap --", L"---s", L"Lap --", L"---s", L"Best ",
                   L"12.50s  "}),
        row_texts({L"Km/h", L"0", L"Lap 2", L"11.25s", L"Lap 1", L"12.50s", L"Lap --", L"---s", L"Best ",
                   L"11.25s  "}),
        row_texts({L"Km/h", L"0", L"Lap 3", L"13.00s", L"Lap 2", L"11.25s", L"Lap 1", L"12.50s", L"Best ",
                   L"11.25s  "}),
        row_texts({L"Km/h", L"0", L"Lap 4", L"10.75s", L"Lap 3", L"13.00s", L"Lap 2", L"11.25s", L"Best ",
                   L"10.75s  "}),
        row_texts({L"Km/h", L"0", L"Lap 5", L"14.00s", L"Lap 4", L"10.75s", L"Lap 3", L"13.00s", L"Best ",
                   L"10.75s  "}),
    };
    for (u32 i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(testing::Message() << "after lap " << i + 1);
        complete_lap(lap_seconds[i]);
        app.update_panel();
        EXPECT_EQ(expected[i], texts());
    }
}

TEST_F(Panel, RaceResetKeepsTheTextsUntilNewLapsReplaceThem)
{
    complete_lap(12.5f);
    complete_lap(11.25f);
    complete_lap(13.f);
    app.update_panel();

    // What a race reset leaves behind: no laps, no best time.
    app.lap_times.clear();
    app.best_lap_seconds = 0.f;
    app.update_panel();
    // Neither an empty lap list nor a best time of zero writes anything, so the old race stays
    // readable.
    EXPECT_EQ(row_texts({L"Km/h", L"0", L"Lap 3", L"13.00s", L"Lap 2", L"11.25s", L"Lap 1", L"12.50s",
                         L"Best ", L"11.25s  "}),
              texts());

    complete_lap(15.5f);
    app.update_panel();
    // One lap fills just the top row, so the new Lap 1 stands above Lap 2 and Lap 1 of the old
    // race. The best becomes 15.50 although 11.25 was faster, because the reset cleared it.
    EXPECT_EQ(row_texts({L"Km/h", L"0", L"Lap 1", L"15.50s", L"Lap 2", L"11.25s", L"Lap 1", L"12.50s",
                         L"Best ", L"15.50s  "}),
              texts());
}

TEST_F(Panel, HugeTimesShowCutTexts)
{
    complete_lap(123456.f);
    app.update_panel();
    // 123456.00s needs ten characters and the buffer holds nine, so the s is cut.
    EXPECT_EQ(core::stringw(L"123456.00"), app.lap_time_text_1->getText());
    EXPECT_EQ(core::stringw(L"123456.00"), app.best_time_text->getText());
}
