#include "tests/support/description_cases.h"

#include <stdexcept>

namespace
{
// The sound oval, line by line: the cases' faults name these lines.
const char* const oval = R"({
  "format": "redeze-track 1",
  "name": "oval",
  "description": "an oval of two 1500 mm bends",
  "width_mm": 1400,
  "origin": {"x_mm": 0, "z_mm": 0, "heading_deg": 0},
  "start": {"x_mm": 1000, "z_mm": 0},
  "arch": {"x_mm": 3000, "z_mm": 0},
  "start_line": {"x_mm": 1100, "z_mm": 0},
  "finish_line": {"x_mm": 3000, "z_mm": 0},
  "pieces": [
    {"straight_mm": 5000},
    {"radius_mm": 1500, "left_deg": 180},
    {"straight_mm": 5000},
    {"radius_mm": 1500, "left_deg": 180}
  ]
}
)";

// The oval with `from` replaced by `to` (which must be there once).
std::string changed(const std::string& from, const std::string& to)
{
    std::string text = oval;
    const std::size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
        throw std::invalid_argument("not once in the oval: " + from);
    return text.replace(at, from.size(), to);
}

// The oval with other pieces.
std::string with_pieces(const std::string& pieces)
{
    const std::string text = oval;
    const std::size_t begin = text.find("  \"pieces\": [");
    return text.substr(0, begin) + "  \"pieces\": [\n" + pieces + "\n  ]\n}\n";
}

// A track of points with the given points, width and extra keys.
std::string of_points(const std::string& points, const std::string& extra = std::string(),
                      int width_mm = 1400)
{
    return "{\n  \"format\": \"redeze-track 1\",\n  \"name\": \"points\",\n  \"width_mm\": " +
           std::to_string(width_mm) + ",\n" + extra + "  \"points\": [" + points + "]\n}\n";
}

// n copies of piece, joined by ",\n", for the pieces of with_pieces.
std::string repeated(const std::string& piece, std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += (i ? ",\n    " : "    ") + piece;
    return text;
}

// n points of a zigzag 5 m high, 3 mm from one column to the next.
std::string zigzag_points(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += (i ? ", [" : "[") + std::to_string(3 * i) + ", " + std::to_string(i % 2 * 5000) + "]";
    return text;
}

// A long loop whose back leg dips towards its first one, to dz mm of it.
std::string dipping(int dz, const std::string& extra = std::string())
{
    const std::string d = std::to_string(dz);
    return of_points("[0, 0], [6000, 0], [9000, 0], [10500, 1500], [9000, 3000], [7500, 3000], [6000, " + d +
                         "], [4500, " + d + "], [3000, " + d + "], [1500, 3000], [0, 3000], [-1500, 1500]",
                     extra);
}
}  // namespace

std::string sound_description()
{
    return oval;
}

std::string sound_points_description()
{
    return of_points(
        "[0, 0], [4000, 0], [7000, 1500], [7000, 5000], [3000, 6000], [0, 4000, 1000], [-2000, 2000]");
}

std::vector<description_case> bad_descriptions()
{
    return {
        // Not JSON, or not the format.
        {"empty file", "", "line 1, column 1: a value was expected, the text ends"},
        {"not closed", "{", "line 1, column 2: a key in double quotes was expected, not the end of the text"},
        {"trailing comma", changed("left_deg\": 180}\n  ]", "left_deg\": 180},\n  ]"),
         "line 16, column 3: ']' after ',': trailing commas are not JSON"},
        {"comment", changed("  \"width_mm\"", "  // the corridor\n  \"width_mm\""),
         "line 5, column 3: comments are not JSON"},
        {"single quotes", changed("\"oval\"", "'oval'"), "strings take double quotes in JSON"},
        {"key twice", changed("\"width_mm\": 1400,", "\"width_mm\": 1400, \"width_mm\": 1200,"),
         "line 5, column 21: the key \"width_mm\" appears twice in one object"},
        {"text after the object", std::string(oval) + "{}", "text after the end of the JSON value"},
        {"not UTF-8", changed("an oval", "an \xff oval"), "byte 0xff in a string is not UTF-8"},
        {"not an object", "[1, 2]", "line 1: a track description is a JSON object, not an array"},
        {"other format", changed("redeze-track 1", "redeze-track 2"), "format \"redeze-track 2\" is not"},
        {"no name", changed("  \"name\": \"oval\",\n", ""), "the key \"name\" is missing"},
        {"bad name", changed("\"oval\"", "\"Oval Track\""),
         "line 3: name \"Oval Track\" must be 1 to 64 of a-z"},
        {"two-line description", changed("an oval", "an\\noval"), "description must be one line"},
        {"unknown key", changed("\"width_mm\"", "\"widht_mm\""), "line 5: unknown key \"widht_mm\""},
        {"pieces and points",
         changed("  \"pieces\"", "  \"points\": [[0, 0], [1, 1], [2, 0]],\n  \"pieces\""),
         "a track has \"pieces\" or \"points\", not both"},
        {"no origin", changed("  \"origin\": {\"x_mm\": 0, \"z_mm\": 0, \"heading_deg\": 0},\n", ""),
         "the key \"origin\" is missing"},
        {"origin without heading", changed(", \"heading_deg\": 0}", "}"),
         "line 6: origin: the key \"heading_deg\" is missing"},
        {"no pieces", with_pieces(""), "pieces must hold 1 to 10000 pieces"},

        // Numbers: not numbers, or out of range.
        {"radius not a number",
         changed("\"radius_mm\": 1500, \"left_deg\": 180},\n    {\"straight_mm\": 5000}",
                 "\"radius_mm\": \"1500\", \"left_deg\": 180},\n    {\"straight_mm\": 5000}"),
         "line 13: piece 2: radius_mm must be a number, not a string"},
        {"radius out of range",
         changed("\"radius_mm\": 1500, \"left_deg\": 180},\n    {\"straight_mm\": 5000}",
                 "\"radius_mm\": -50, \"left_deg\": 180},\n    {\"straight_mm\": 5000}"),
         "line 13: piece 2: radius_mm -50 is out of range (100 to 100000)"},
        {"turn of nothing",
         changed("\"left_deg\": 180},\n    {\"straight_mm\": 5000}",
                 "\"left_deg\": 0},\n    {\"straight_mm\": 5000}"),
         "piece 2: left_deg 0 is out of range (above 0 to 360)"},
        {"straight of nothing", changed("[\n    {\"straight_mm\": 5000}", "[\n    {\"straight_mm\": 0}"),
         "line 12: piece 1: straight_mm 0 is out of range (above 0 to 100000)"},
        {"too wide", changed("\"width_mm\": 1400", "\"width_mm\": 20000"),
         "width_mm 20000 is out of range (200 to 10000)"},
        {"far away",
         changed("\"x_mm\": 3000, \"z_mm\": 0},\n  \"start_line\"",
                 "\"x_mm\": 3e6, \"z_mm\": 0},\n  \"start_line\""),
         "line 8: arch: x_mm 3e6 is out of range (-100000 to 100000)"},
        {"too large for a double", changed("\"width_mm\": 1400", "\"width_mm\": 1e400"),
         "the number 1e400 is out of the range of a double"},
        {"NaN", changed("\"width_mm\": 1400", "\"width_mm\": NaN"), "NaN and Infinity are not JSON numbers"},
        {"leading zero", changed("\"width_mm\": 1400", "\"width_mm\": 01400"),
         "may not start with a leading zero"},
        {"true as a number", changed("\"width_mm\": 1400", "\"width_mm\": true"),
         "width_mm must be a number, not true or false"},
        {"closing as a word", with_pieces("    {\"straight_mm\": \"close\"}"),
         "piece 1: straight_mm \"close\" is neither a number nor \"closing\""},
        {"straight and arc", with_pieces("    {\"straight_mm\": 100, \"radius_mm\": 1500}"),
         "piece 1: a piece is a straight (straight_mm) or an arc (radius_mm), not both"},
        {"arc turning both ways",
         with_pieces("    {\"radius_mm\": 1500, \"left_deg\": 90, \"right_deg\": 90}"),
         "piece 1: an arc turns right_deg or left_deg, exactly one of them"},
        {"piece not an object", with_pieces("    [5000]"), "piece 1: must be an object"},
        {"point not a pair", of_points("[0, 0], [1000], [0, 1000]"),
         "point 2: must be an array [x_mm, z_mm]"},
        {"point width", of_points("[0, 0], [4000, 0, 50], [0, 4000]"),
         "point 2: width_mm 50 is out of range"},
        {"two points", of_points("[0, 0], [4000, 0]"), "points must hold 3 to 10000 points"},

        // Loops that cannot be made.
        {"one closing straight",
         with_pieces("    {\"straight_mm\": \"closing\"},\n    {\"radius_mm\": 1500, \"left_deg\": 180},\n   "
                     " {\"straight_mm\": 5000},\n    {\"radius_mm\": 1500, \"left_deg\": 180}"),
         "line 12: piece 1: the only closing straight: a loop takes none or exactly two"},
        {"parallel closing straights",
         with_pieces("    {\"straight_mm\": \"closing\"},\n    {\"radius_mm\": 1500, \"left_deg\": 180},\n   "
                     " {\"straight_mm\": \"closing\"},\n    {\"radius_mm\": 1500, \"left_deg\": 180}"),
         "pieces 1 and 3: the closing straights are parallel"},
        {"closing straight backwards",
         with_pieces(
             "    {\"straight_mm\": \"closing\"},\n    {\"radius_mm\": 1500, \"left_deg\": 90},\n    "
             "{\"straight_mm\": \"closing\"},\n    {\"radius_mm\": 1500, \"left_deg\": 90},\n    "
             "{\"straight_mm\": 3000},\n    {\"radius_mm\": 1500, \"left_deg\": 90},\n    {\"straight_mm\": "
             "1000},\n    {\"radius_mm\": 1500, \"left_deg\": 90},\n    {\"straight_mm\": 5000}"),
         "piece 1: the loop cannot close: this closing straight would be -2000 mm long"},
        {"two points in one place", of_points("[0, 0], [4000, 0], [4000, 0.5], [0, 4000]"),
         "point 3 is less than 1 mm from point 2"},

        // Tracks the car cannot drive.
        {"does not close",
         changed("\"left_deg\": 180},\n    {\"straight_mm\": 5000},",
                 "\"left_deg\": 180},\n    {\"straight_mm\": 4000},"),
         "piece 4: the loop does not close: it ends 1000 mm from where it begins"},
        {"turns too little", changed("\"left_deg\": 180}\n  ]", "\"left_deg\": 170}\n  ]"),
         "piece 4: the loop does not close: its pieces turn -350 degrees in all"},
        {"width jumps at the seam",
         changed("\"left_deg\": 180}\n  ]", "\"left_deg\": 180, \"width_mm\": 1200}\n  ]"),
         "piece 4: the loop does not close smoothly: the corridor ends 1200 mm wide and begins 1400 mm wide"},
        {"crosses itself",
         of_points("[0, 0], [9000, 0], [9000, 18000], [15000, 18000], [15000, 0], [24000, 0], [24000, "
                   "12000], [0, 12000]",
                   "", 1000),
         "between points 2 and 3: the centre line crosses itself here and between points 7 and 8"},
        {"walls cross", dipping(1000),
         "between points 1 and 2: the walls cross: a wall between points 9 and 10 reaches into the corridor "
         "here"},
        {"walls too close for the car", changed("\"width_mm\": 1400", "\"width_mm\": 200"),
         "piece 1: the walls are 200 mm apart, closer than the car's 248 mm footprint"},
        {"bend too tight",
         with_pieces("    {\"straight_mm\": 5000},\n    {\"radius_mm\": 600, \"left_deg\": 180},\n    "
                     "{\"straight_mm\": 5000},\n    {\"radius_mm\": 600, \"left_deg\": 180}"),
         "piece 2: a bend of 600 mm radius is tighter than the car can follow at all (730 mm: its full-lock "
         "path at "
         "walking pace, 1 m/s, is 550 mm, and its footprint 180 mm wide)"},
        {"inner wall folds", changed("\"width_mm\": 1400", "\"width_mm\": 3400"),
         "piece 2: a bend of 1500 mm radius in a corridor 1700 mm to either side of the centre line: its "
         "inner wall "
         "would fold over itself"},
        {"off the floor",
         with_pieces("    {\"straight_mm\": 50000},\n    {\"radius_mm\": 1500, \"left_deg\": 180},\n    "
                     "{\"straight_mm\": 50000},\n    {\"radius_mm\": 1500, \"left_deg\": 180}"),
         "the walls leave the floor, 60 x 60 m around the world's origin"},
        {"start off the track",
         changed("\"start\": {\"x_mm\": 1000, \"z_mm\": 0}", "\"start\": {\"x_mm\": 2500, \"z_mm\": 1500}"),
         "start: the car at its start pose does not fit between the walls"},
        {"start across the track",
         changed("\"start\": {\"x_mm\": 1000, \"z_mm\": 0}",
                 "\"start\": {\"x_mm\": 1000, \"z_mm\": 0, \"heading_deg\": 90}"),
         "start: its heading is 90 degrees off the centre line's direction there (at most 45)"},
        {"arch off the loop",
         changed("\"arch\": {\"x_mm\": 3000, \"z_mm\": 0}", "\"arch\": {\"x_mm\": 2500, \"z_mm\": 1500}"),
         "arch: it is 1500 mm from the centre line, beyond the corridor (700 mm to either side): it does not "
         "stand on the loop"},
        {"start line off the loop",
         changed("\"start_line\": {\"x_mm\": 1100, \"z_mm\": 0}",
                 "\"start_line\": {\"x_mm\": 1100, \"z_mm\": 900}"),
         "start_line: it is 900 mm from the centre line"},
        {"finish line off the loop",
         changed("\"finish_line\": {\"x_mm\": 3000, \"z_mm\": 0}",
                 "\"finish_line\": {\"x_mm\": 3000, \"z_mm\": -900}"),
         "finish_line: it is 900 mm from the centre line"},
        // Files within the size cap whose every number is in range, which
        // the checks once planned for minutes: refused before a design is
        // made of them.
        {"9999 full circles", with_pieces(repeated("{\"radius_mm\": 100000, \"right_deg\": 360}", 9999)),
         "line 112: piece 101: the pieces up to here turn 36360 degrees in all, left and right together; a "
         "track "
         "turns at most 36000 (100 full turns)"},
        {"circles that turn 360 degrees net",
         with_pieces(repeated("{\"radius_mm\": 1000, \"right_deg\": 360},\n    "
                              "{\"radius_mm\": 1000, \"left_deg\": 360}",
                              4999) +
                     ",\n    {\"radius_mm\": 1000, \"right_deg\": 360}"),
         "piece 101: the pieces up to here turn 36360 degrees in all"},
        {"10000 points of a zigzag", of_points(zigzag_points(10000)),
         "between points 101 and 102: the pieces up to here turn"},
        {"gate over two legs", dipping(1560, "  \"arch\": {\"x_mm\": 4500, \"z_mm\": 1560},\n"),
         "arch: its box, the lap gate, also covers the corridor between points 1 and 2, so the car would "
         "pass the gate "
         "twice a lap"},
    };
}
