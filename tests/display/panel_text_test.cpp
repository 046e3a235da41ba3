/*
 * Checks the functions that turn speeds and lap times into panel text, without an app or a device.
 * Times come back in a fixed buffer of capacity characters, terminator included, so the cases also
 * pin down where long texts are cut. lap_row() gives its times in the same format and picks the
 * lap for a row, counted from the newest.
 */
#include <clocale>
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "display/panel_text.h"

using namespace irr;

namespace
{
std::wstring shown(const panel_time_text& time)
{
    // Never reads past the buffer, so a missing terminator shows up as
    // ten characters rather than as a crash.
    return std::wstring(time.text, wcsnlen(time.text, panel_time_text::capacity));
}

core::array<f32> laps(std::initializer_list<f32> seconds)
{
    core::array<f32> times;
    for (f32 s : seconds)
        times.push_back(s);
    return times;
}
}  // namespace

TEST(PanelText, SpeedRoundsHalfUpToWholeKmh)
{
    const struct
    {
        f32 speed_mm_per_s;
        s32 kmh;
        const wchar_t* text;
    } cases[] = {
        {0.f, 0, L"0"},       {138.f, 0, L"0"},  // 0.4968 km/h
        {139.f, 1, L"1"},                        // 0.5004 km/h
        {1250.f, 5, L"5"},                       // exactly 4.5 km/h rounds up
        {13889.f, 50, L"50"},                    // 50.0004 km/h
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.speed_mm_per_s);
        EXPECT_EQ(speed_kmh(c.speed_mm_per_s), c.kmh);
        EXPECT_EQ(core::stringw(c.text), speed_text(c.speed_mm_per_s));
    }
}

TEST(PanelText, SpeedBeyondTheIntegerRangeStillGivesANumber)
{
    // 1e30 mm/s is 3.6e27 km/h, far outside s32, and shows as the nearest s32 limit.
    EXPECT_EQ(core::stringw(L"2147483647"), speed_text(1e30f));
    EXPECT_EQ(core::stringw(L"-2147483648"), speed_text(-1e30f));
}

TEST(PanelText, TimesHaveTwoDecimalsAndFitTheBuffer)
{
    // A lap time ends in s, a best time in s and two spaces, and nine characters fit. 1234.50s has
    // eight, so its best form keeps one of the two spaces.
    const struct
    {
        f32 seconds;
        const wchar_t* lap;
        const wchar_t* best;
    } cases[] = {
        {12.5f, L"12.50s", L"12.50s  "},
        {0.f, L"0.00s", L"0.00s  "},
        {9.995f, L"9.99s", L"9.99s  "},  // 9.99499988... as a float
        {999.99f, L"999.99s", L"999.99s  "},
        // Too long for nine characters: cut, never dropped.
        {1234.5f, L"1234.50s", L"1234.50s "},
        {99999.99f, L"99999.99s", L"99999.99s"},
        {123456.f, L"123456.00", L"123456.00"},
        {3.0e38f, L"300000000", L"300000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const panel_time_text lap = format_lap_time(c.seconds);
        const panel_time_text best = format_best_time(c.seconds);
        EXPECT_EQ(std::wstring(c.lap), shown(lap));
        EXPECT_EQ(std::wstring(c.best), shown(best));
        // A length below capacity proves that a terminator lies inside the buffer, even for the
        // cut texts.
        EXPECT_LT(wcsnlen(lap.text, panel_time_text::capacity), panel_time_text::capacity);
        EXPECT_LT(wcsnlen(best.text, panel_time_text::capacity), panel_time_text::capacity);
    }
}

TEST(PanelText, TimeDecimalPointIgnoresTheCLocale)
{
    // Copied into a string, because a later setlocale() call may overwrite the text that this one
    // returns.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma_locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE"};
    bool switched = false;
    for (const char* name : comma_locales)
        if (std::setlocale(LC_NUMERIC, name))
        {
            switched = true;
            break;
        }
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma is installed";

    const std::wstring lap = shown(format_lap_time(12.5f));
    const std::wstring best = shown(format_best_time(12.5f));
    // The locale belongs to the whole process, so it is restored before the checks and later tests
    // do not inherit it.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(L"12.50s", lap);
    EXPECT_EQ(L"12.50s  ", best);
}

TEST(PanelText, RowsListTheNewestLapsFirst)
{
    const core::array<f32> five = laps({11.f, 12.f, 13.f, 14.f, 15.25f});
    const struct
    {
        core::array<f32> times;
        u32 row;
        // False when the row number reaches the lap count; otherwise row r shows lap size - r, so
        // with five laps row 2 is Lap 3, the entry at index 2.
        bool written;
        const wchar_t* name;
        const wchar_t* time;
    } cases[] = {
        {laps({}), 0, false, nullptr, nullptr},
        {laps({12.5f}), 0, true, L"Lap 1", L"12.50s"},
        {laps({12.5f}), 1, false, nullptr, nullptr},
        {laps({12.5f, 11.f}), 0, true, L"Lap 2", L"11.00s"},
        {laps({12.5f, 11.f}), 1, true, L"Lap 1", L"12.50s"},
        {laps({12.5f, 11.f}), 2, false, nullptr, nullptr},
        {five, 0, true, L"Lap 5", L"15.25s"},
        {five, 1, true, L"Lap 4", L"14.00s"},
        {five, 2, true, L"Lap 3", L"13.00s"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.times.size() << " laps, row " << c.row);
        core::stringw name = L"untouched";
        // No case uses a negative time, so -1.00s afterwards shows that lap_row() left the time
        // alone.
        panel_time_text time = format_lap_time(-1.f);
        ASSERT_EQ(c.written, lap_row(c.times, c.row, name, time));
        if (c.written)
        {
            EXPECT_EQ(core::stringw(c.name), name);
            EXPECT_EQ(std::wstring(c.time), shown(time));
        }
        else
        {
            EXPECT_EQ(core::stringw(L"untouched"), name);
            EXPECT_EQ(L"-1.00s", shown(time));
        }
    }
}
