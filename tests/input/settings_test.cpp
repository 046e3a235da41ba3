/*
 * Loads small XML files into a Csettings and checks the stored keys, the lines echoed to standard
 * output and the integers read back. The tests write their text into a temporary folder, build the
 * settings on a null device and capture standard output around load(). A value is stored under its
 * section and name, as in joystick:device, and get() and get_int() look it up by that key.
 * parse_settings_int() is tested alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/Csettings.h"
#include "tests/support/null_engine.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
// Drops the device at the end of its scope. The tests declare it before the Csettings that uses
// it, so the device is destroyed last.
struct null_device
{
    IrrlichtDevice* device;
    null_device() { device = quiet_null_device(); }
    ~null_device() { device->drop(); }
};

struct settings_case
{
    // Also becomes the last part of the test's name, so it must be unique and hold just letters,
    // digits or underscores.
    const char* name;
    const char* xml;
    // Expected "key=value" pairs, in key order, and the echoed lines.
    std::vector<std::string> stored;
    std::string echoed;
};

std::string narrow(const core::stringw& text)
{
    std::string out;
    // Keeps one byte of each character, which is enough for the ASCII text of these files.
    for (u32 i = 0; i < text.size(); ++i)
        out += static_cast<char>(text[i]);
    return out;
}

class SettingsLoad : public ::testing::TestWithParam<settings_case>
{
};

TEST_P(SettingsLoad, StoresWhatTheSectionRulesAdmit)
{
    const settings_case& c = GetParam();
    null_device engine;
    Ctemp_dir folder;
    const std::string file = folder.write("kaz.xml", c.xml);

    Csettings settings(engine.device, core::stringw(file.c_str()));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(settings.load());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.echoed);

    std::vector<std::string> stored;
    for (core::map<core::stringw, core::stringw>::ConstIterator it = settings.values.getConstIterator();
         !it.atEnd(); it++)
        stored.push_back(narrow(it->getKey()) + "=" + narrow(it->getValue()));
    EXPECT_EQ(stored, c.stored);
}

// A joystick element opens the section and the next closing tag of any element ends it.
// Self-closed settings have no closing tag, so several can follow each other; after a setting with
// a written closing tag the next one is ignored. In the nested case the inner joystick's closing
// tag already ends the section, so a is not stored. A missing name leaves the bare prefix as the
// key, and a missing value gives an empty string.
const settings_case settings_cases[] = {
    {"ShippedLayout",
     "<?xml version=\"1.0\"?><settings><joystick><setting name=\"device\" value=\"1\"/>"
     "<setting name=\"direction\" value=\"0\"/><setting name=\"throttle\" "
     "value=\"1\"/></joystick></settings>",
     {"joystick:device=1", "joystick:direction=0", "joystick:throttle=1"},
     "joystick:device 1\njoystick:direction 0\njoystick:throttle 1\n"},
    {"ClosingTagEndsSection",
     "<joystick><setting name=\"device\" value=\"2\"></setting><setting name=\"throttle\" "
     "value=\"3\"/></joystick>",
     {"joystick:device=2"},
     "joystick:device 2\n"},
    {"AnyClosedElementEndsSection",
     "<joystick><note>x</note><setting name=\"device\" value=\"2\"/></joystick>",
     {},
     ""},
    {"SettingOutsideJoystickIgnored", "<settings><setting name=\"device\" value=\"2\"/></settings>", {}, ""},
    {"NestedJoystickOpensNothingNew",
     "<joystick><joystick><setting name=\"device\" value=\"2\"/></joystick><setting name=\"a\" "
     "value=\"1\"/></joystick>",
     {"joystick:device=2"},
     "joystick:device 2\n"},
    {"LaterJoystickReopensSection",
     "<r><joystick></joystick><setting name=\"a\" value=\"1\"/><joystick><setting name=\"b\" "
     "value=\"2\"/></joystick></r>",
     {"joystick:b=2"},
     "joystick:b 2\n"},
    {"ElementNamesIgnoreCaseKeyKeepsAttributeCase",
     "<JOYSTICK><Setting name=\"Device\" value=\"4\"/></JOYSTICK>",
     {"joystick:Device=4"},
     "joystick:Device 4\n"},
    {"MissingAttributes",
     "<joystick><setting value=\"5\"/><setting name=\"throttle\"/></joystick>",
     {"joystick:=5", "joystick:throttle="},
     "joystick: 5\njoystick:throttle \n"},
    {"DuplicateReplacesButBothEcho",
     "<joystick><setting name=\"device\" value=\"1\"/><setting name=\"device\" value=\"3\"/></joystick>",
     {"joystick:device=3"},
     "joystick:device 1\njoystick:device 3\n"},
    {"EmptyFile", "", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoad, ::testing::ValuesIn(settings_cases),
                         [](const ::testing::TestParamInfo<settings_case>& info) { return info.param.name; });

TEST(Settings, MissingFileFailsSilentlyAndStoresNothing)
{
    null_device engine;
    Ctemp_dir folder;
    Csettings settings(engine.device, core::stringw((folder.path() + "/absent.xml").c_str()));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(settings.load());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(settings.values.size(), 0u);
    EXPECT_EQ(settings.get_int(L"joystick:device"), 0);
}

TEST(Settings, GetReturnsCopyOrEmpty)
{
    null_device engine;
    Ctemp_dir folder;
    const std::string file =
        folder.write("kaz.xml", "<joystick><setting name=\"device\" value=\"12ab\"/></joystick>");
    Csettings settings(engine.device, core::stringw(file.c_str()));
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(settings.load());
    ::testing::internal::GetCapturedStdout();
    // get() returns the text whole, while get_int() stops at the first character that is no digit:
    // 12ab gives 12. Keys are case-sensitive, so joystick:Device finds nothing.
    EXPECT_EQ(narrow(settings.get(L"joystick:device")), "12ab");
    EXPECT_EQ(settings.get_int(L"joystick:device"), 12);
    EXPECT_EQ(narrow(settings.get(L"joystick:Device")), "");
    EXPECT_EQ(settings.get_int(L"joystick:throttle"), 0);
}

TEST(SettingsInt, FollowsDecimalRulesAndSaturates)
{
    // Numbers out of range stop at the nearest s32 limit: 4294967296 is 2 to the power 32 and
    // would become 0 if it wrapped. Length alone is no overflow, since a long row of leading zeros
    // still gives 12. One sign at most is read, and a leading space is not skipped. The lower
    // limit is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const struct
    {
        const char* text;
        s32 value;
    } cases[] = {
        {"", 0},
        {"+7", 7},
        {"-3", -3},
        {"-0", 0},
        {"42abc", 42},
        {"abc", 0},
        {" 5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"4294967296", 2147483647},
        {"000000000000000000000012", 12},
        {"+-1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_settings_int(c.text), c.value) << '"' << c.text << '"';
}
}  // namespace

namespace
{
// Files that end inside a construct, or hold a too short comment, make the
// engine's reader scan past its buffer or cut a negative length; each must
// load (true) without reading out of bounds, whatever it stores. The sanitizer build turns an overrun into a
// failure here.
TEST(Settings, TruncatedAndMalformedFilesLoadSafely)
{
    // Texts with zero bytes inside are built with an explicit length, because a plain literal
    // would end at the first zero.
    const std::string cases[] = {
        "\n>:<\n",
        "<",
        "<joystick",
        "<joystick><setting name",
        "<joystick><setting name=\"device\" value=\"1\"",
        "<joystick><setting name=\"dev",
        "<!-- open comment <<<<",
        "<?xml version",
        "</joystick",
        "<![CDATA[ never closed",
        "<a b c d e f",
        std::string("\xFF\xFE<\0j\0", 6),                 // UTF-16 LE, odd tag
        std::string("\xFE\xFF\0<\0a", 6),                 // UTF-16 BE
        std::string("\xFF\xFE\0\0<\0\0\0a", 9),           // UTF-32 LE, ragged length
        std::string("\x00\x00\xFE\xFF\x00\x00\x00<", 8),  // UTF-32 BE
        std::string("<a\0b", 4),
        // Sections so short that the reader would cut a negative length.
        "<!>",
        "\xFF<!",
        "<![]]]]]]>",
        "<joystick><!--><setting name=\"device\" value=\"1\"/></joystick>",
        // A zero character stops the engine's byte swapping of wide text.
        std::string("\xFE\xFF\0<\0\0\0\xF5<", 9),
        std::string("\x00\x00\xFE\xFF\x00\x00\x00<\x00\x00\x00\x00\x00\x00\x00a", 16),
    };
    null_device engine;
    Ctemp_dir folder;
    for (const std::string& text : cases)
    {
        const std::string file = folder.write("kaz.xml", text);
        Csettings settings(engine.device, core::stringw(file.c_str()));
        ::testing::internal::CaptureStdout();
        // Only the result is checked; the captured echo is thrown away because it may hold
        // whatever was read from the broken text.
        EXPECT_TRUE(settings.load());
        ::testing::internal::GetCapturedStdout();
    }
}

TEST(Settings, ByteOrderMarkedFilesStillRead)
{
    // The three bytes EF BB BF mark UTF-8. The last escape ends at the angle bracket because a
    // bracket is no hex digit.
    const std::string utf8 = "\xEF\xBB\xBF<joystick><setting name=\"device\" value=\"3\"/></joystick>";
    std::string utf16 = "\xFF\xFE";
    // Builds UTF-16 with the low byte first, as the mark FF FE announces: each ASCII character is
    // followed by a zero byte.
    for (char c : std::string("<joystick><setting name=\"device\" value=\"4\"/></joystick>"))
    {
        utf16 += c;
        utf16 += '\0';
    }
    const struct
    {
        std::string bytes;
        s32 device;
    } cases[] = {{utf8, 3}, {utf16, 4}};
    null_device engine;
    Ctemp_dir folder;
    for (const auto& c : cases)
    {
        const std::string file = folder.write("kaz.xml", c.bytes);
        Csettings settings(engine.device, core::stringw(file.c_str()));
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(settings.load());
        ::testing::internal::GetCapturedStdout();
        // The two files hold different numbers, so a value left from the first cannot pass for the
        // second.
        EXPECT_EQ(settings.get_int(L"joystick:device"), c.device);
    }
}
}  // namespace
