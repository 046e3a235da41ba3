/*
 * Checks that the JSON text from track_layout_json() holds the same numbers as the track_layout
 * constants, by plain text search and without a JSON parser. object() cuts one named object out of
 * the text, number() reads one value from that piece, and the test compares it with the constant.
 * A failed lookup cannot pass unnoticed: number() then returns NaN, which equals nothing, itself
 * included.
 */
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "assets/track_layout_json.h"
#include "world/track_layout.h"

namespace
{
// The object that follows "name": in the text, braces not nested.
std::string object(const std::string& json, const std::string& name)
{
    // The pattern fixes the spacing too: with anything but one space between colon and brace the
    // object counts as absent.
    const std::size_t key = json.find("\"" + name + "\": {");
    if (key == std::string::npos)
        return std::string();
    const std::size_t open = json.find('{', key);
    // The + 1 keeps the closing brace, which number() may need as the end of the last value.
    return json.substr(open, json.find('}', open) - open + 1);
}

// The number after "key": in the text, or NaN.
double number(const std::string& text, const std::string& key)
{
    std::smatch m;
    // The first match in the text wins, so keys such as "x" that recur must be looked up in their
    // own object's piece.
    if (!std::regex_search(text, m, std::regex("\"" + key + "\": (-?[0-9.eE+-]+)[,}]")))
        return std::nan("");
    return std::strtod(m[1].str().c_str(), nullptr);
}

// Scripts take the scene's placements from this file: every number must be
// track_layout.h's own.
TEST(TrackLayoutJson, CarriesEveryPlacementTheStartPoseAndTheBeamLength)
{
    const std::string json = track_layout_json();
    struct row
    {
        const char* name;
        track_layout::placement place;
        int id;
    } const rows[] = {
        {"border", track_layout::border, track_layout::border_id},
        {"black_line", track_layout::black_line, track_layout::line_id},
        {"white_line", track_layout::white_line, track_layout::line_id},
        {"arch", track_layout::arch, track_layout::arch_id},
        {"green_line", track_layout::green_line, track_layout::line_id},
        {"red_line", track_layout::red_line, track_layout::line_id},
    };
    for (const row& r : rows)
    {
        const std::string node = object(json, r.name);
        ASSERT_FALSE(node.empty()) << r.name;
        // The comparison is exact, so the text must carry enough digits to read back as the same
        // value.
        EXPECT_EQ(number(node, "x"), r.place.x) << r.name;
        EXPECT_EQ(number(node, "y"), r.place.y) << r.name;
        EXPECT_EQ(number(node, "z"), r.place.z) << r.name;
        EXPECT_EQ(number(node, "yaw_degrees"), r.place.yaw_degrees) << r.name;
        EXPECT_EQ(number(node, "id"), r.id) << r.name;
        // Only the presence of a string under "mesh" is checked, not which mesh it names.
        EXPECT_NE(node.find("\"mesh\": \""), std::string::npos) << r.name;
    }
    const std::string start = object(json, "start");
    EXPECT_EQ(number(start, "x"), track_layout::start_x);
    EXPECT_EQ(number(start, "y"), track_layout::start_y);
    EXPECT_EQ(number(start, "z"), track_layout::start_z);
    EXPECT_EQ(number(json, "beam_length_mm"), track_layout::beam_length);
    const std::string masks = object(json, "masks");
    EXPECT_EQ(number(masks, "walls"), track_layout::walls_mask);
    EXPECT_EQ(number(masks, "arch"), track_layout::arch_mask);
}
}  // namespace
