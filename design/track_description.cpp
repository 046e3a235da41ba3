#include "design/track_description.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "design/centre_line_text.h"
#include "text/json_reader.h"

const char* const track_description_format = "redeze-track 1";

namespace
{
namespace limits = description_limits;

// The shortest text that reads back as the same double, never a locale's
// decimal comma.
std::string number_text(double value)
{
    char buffer[40];
    // Whole numbers as such (100000, not 1e+05), the rest in their shortest form.
    const bool whole = std::fabs(value) < 1e15 && value == std::floor(value);
    const std::to_chars_result r =
        whole ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

// Reads one object of the description, remembering where it is for the
// messages: "line 9: piece 3: radius_mm ...".
class object_reader
{
public:
    object_reader(const json_value& object, std::string where, std::string& error)
        : object(object), where(std::move(where)), error(error)
    {
    }

    // The object's keys must all be among the allowed ones.
    bool only(std::initializer_list<const char*> allowed)
    {
        for (const auto& member : object.members)
        {
            bool known = false;
            for (const char* key : allowed)
                known = known || member.first == key;
            if (!known)
            {
                std::string list;
                for (const char* key : allowed)
                    list += (list.empty() ? "" : ", ") + std::string(key);
                return fail(member.second,
                            "unknown key \"" + json_shown(member.first) + "\" (keys: " + list + ")");
            }
        }
        return true;
    }

    bool has(const char* key) const { return object.find(key) != nullptr; }

    bool need(const char* key)
    {
        if (has(key))
            return true;
        return fail(object, "the key \"" + std::string(key) + "\" is missing");
    }

    bool number(const char* key, double low, double high, double& out, bool low_open = false)
    {
        const json_value* v = object.find(key);
        if (!v)
            return need(key);
        return number_value(*v, key, low, high, out, low_open);
    }

    bool number_value(const json_value& v, const std::string& name, double low, double high, double& out,
                      bool low_open = false)
    {
        if (v.type != json_value::kind::number)
            return fail(v, name + " must be a number, not " + json_kind_name(v.type));
        if (v.number < low || v.number > high || (low_open && v.number == low))
            return fail(v, name + " " + v.text + " is out of range (" + (low_open ? "above " : "") +
                               shown(low) + " to " + shown(high) + ")");
        out = v.number;
        return true;
    }

    bool string(const char* key, std::string& out)
    {
        const json_value* v = object.find(key);
        if (!v)
            return need(key);
        if (v->type != json_value::kind::string)
            return fail(*v, std::string(key) + " must be a string, not " + json_kind_name(v->type));
        out = v->text;
        return true;
    }

    const json_value* member(const char* key, json_value::kind type)
    {
        const json_value* v = object.find(key);
        if (!v)
        {
            need(key);
            return nullptr;
        }
        if (v->type != type)
        {
            fail(*v,
                 std::string(key) + " must be " + json_kind_name(type) + ", not " + json_kind_name(v->type));
            return nullptr;
        }
        return v;
    }

    bool fail(const json_value& at, const std::string& what)
    {
        error = "line " + std::to_string(at.line) + ": " + (where.empty() ? "" : where + ": ") + what;
        return false;
    }

    static std::string shown(double value) { return number_text(value); }

    const json_value& object;
    const std::string where;
    std::string& error;
};

bool read_floor_point(const json_value& v, const std::string& key, track_description::floor_point& out,
                      std::string& error)
{
    object_reader r(v, key, error);
    if (v.type != json_value::kind::object)
        return r.fail(v, "must be an object {\"x_mm\": ..., \"z_mm\": ...}, not " +
                             std::string(json_kind_name(v.type)));
    return r.only({"x_mm", "z_mm"}) &&
           r.number("x_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm, out.x_mm) &&
           r.number("z_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm, out.z_mm);
}

bool read_pose(const json_value& v, const std::string& key, bool heading_needed, track_description::pose& out,
               std::string& error)
{
    object_reader r(v, key, error);
    if (v.type != json_value::kind::object)
        return r.fail(v, "must be an object {\"x_mm\": ..., \"z_mm\": ..., \"heading_deg\": ...}, not " +
                             std::string(json_kind_name(v.type)));
    if (!r.only({"x_mm", "z_mm", "heading_deg"}) ||
        !r.number("x_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm, out.x_mm) ||
        !r.number("z_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm, out.z_mm))
        return false;
    out.has_heading = r.has("heading_deg");
    if (!out.has_heading)
        return !heading_needed || r.need("heading_deg");
    return r.number("heading_deg", -limits::max_heading_deg, limits::max_heading_deg, out.heading_deg);
}

bool read_piece(const json_value& v, std::size_t index, track_description::piece& out, std::string& error)
{
    object_reader r(v, "piece " + std::to_string(index + 1), error);
    out.line = v.line;
    if (v.type != json_value::kind::object)
        return r.fail(v,
                      "must be an object such as {\"straight_mm\": 1000} or {\"radius_mm\": 1500, "
                      "\"right_deg\": 90}, not " +
                          std::string(json_kind_name(v.type)));
    if (!r.only({"straight_mm", "radius_mm", "right_deg", "left_deg", "width_mm"}))
        return false;
    if (r.has("width_mm") && !r.number("width_mm", limits::min_width_mm, limits::max_width_mm, out.width_mm))
        return false;
    const bool straight = r.has("straight_mm");
    if (straight == r.has("radius_mm"))
        return r.fail(v, straight ? "a piece is a straight (straight_mm) or an arc (radius_mm), not both"
                                  : "a piece needs straight_mm (a straight) or radius_mm (an arc)");
    if (straight)
    {
        if (r.has("right_deg") || r.has("left_deg"))
            return r.fail(v, "a straight takes no right_deg or left_deg");
        const json_value& length = *v.find("straight_mm");
        if (length.type == json_value::kind::string && length.text == "closing")
        {
            out.closing = true;
            return true;
        }
        if (length.type == json_value::kind::string)
            return r.fail(length, "straight_mm \"" + json_shown(length.text) +
                                      "\" is neither a number nor \"closing\"");
        return r.number_value(length, "straight_mm", 0, limits::max_straight_mm, out.straight_mm, true);
    }
    if (r.has("right_deg") == r.has("left_deg"))
        return r.fail(v, "an arc turns right_deg or left_deg, exactly one of them");
    double turn = 0;
    const bool right = r.has("right_deg");
    if (!r.number("radius_mm", limits::min_radius_mm, limits::max_radius_mm, out.radius_mm) ||
        !r.number(right ? "right_deg" : "left_deg", 0, limits::max_turn_deg, turn, true))
        return false;
    out.turn_deg = right ? turn : -turn;
    return true;
}

bool read_centre_point(const json_value& v, std::size_t index, track_description::centre_point& out,
                       std::string& error)
{
    object_reader r(v, "point " + std::to_string(index + 1), error);
    out.line = v.line;
    if (v.type != json_value::kind::array || (v.items.size() != 2 && v.items.size() != 3))
        return r.fail(v, "must be an array [x_mm, z_mm] or [x_mm, z_mm, width_mm]");
    return r.number_value(v.items[0], "x_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm,
                          out.x_mm) &&
           r.number_value(v.items[1], "z_mm", -limits::max_coordinate_mm, limits::max_coordinate_mm,
                          out.z_mm) &&
           (v.items.size() == 2 ||
            r.number_value(v.items[2], "width_mm", limits::min_width_mm, limits::max_width_mm, out.width_mm));
}

// A name as the centre line's file takes it, and short enough to show.
bool valid_name(const std::string& name)
{
    return name.size() <= limits::max_name_chars && valid_track_name(name);
}

// Characters, not bytes, of UTF-8 text the JSON reader has checked.
std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
}  // namespace

bool read_track_description(const std::string& text, track_description& out, std::string& error)
{
    out = track_description();
    json_value root;
    if (!read_json(text, root, error))
        return false;
    object_reader r(root, "", error);
    if (root.type != json_value::kind::object)
        return r.fail(root,
                      "a track description is a JSON object, not " + std::string(json_kind_name(root.type)));
    if (!r.only({"format", "name", "description", "width_mm", "origin", "pieces", "points", "start", "arch",
                 "start_line", "finish_line"}))
        return false;

    std::string format;
    if (!r.string("format", format))
        return false;
    if (format != track_description_format)
        return r.fail(*root.find("format"),
                      "format \"" + json_shown(format) + "\" is not \"" + track_description_format + "\"");
    if (!r.string("name", out.name))
        return false;
    if (!valid_name(out.name))
        return r.fail(*root.find("name"),
                      "name \"" + json_shown(out.name) + "\" must be 1 to 64 of a-z, 0-9, '_' and '-'");
    if (r.has("description"))
    {
        if (!r.string("description", out.description))
            return false;
        const json_value& d = *root.find("description");
        if (characters(out.description) > limits::max_description_chars)
            return r.fail(d, "description is longer than 200 characters");
        for (const char c : out.description)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return r.fail(d, "description must be one line without control characters");
    }
    if (!r.number("width_mm", limits::min_width_mm, limits::max_width_mm, out.width_mm))
        return false;

    const bool pieces = r.has("pieces");
    if (pieces == r.has("points"))
        return r.fail(root, pieces ? "a track has \"pieces\" or \"points\", not both"
                                   : "a track needs \"pieces\" (with \"origin\") or \"points\"");
    out.from_points = !pieces;
    if (pieces)
    {
        if (!r.need("origin") || !read_pose(*root.find("origin"), "origin", true, out.origin, error))
            return false;
        const json_value* list = r.member("pieces", json_value::kind::array);
        if (!list)
            return false;
        if (list->items.empty() || list->items.size() > limits::max_pieces)
            return r.fail(*list, "pieces must hold 1 to " + std::to_string(limits::max_pieces) + " pieces");
        out.pieces.resize(list->items.size());
        for (std::size_t i = 0; i < list->items.size(); ++i)
            if (!read_piece(list->items[i], i, out.pieces[i], error))
                return false;
    }
    else
    {
        if (r.has("origin"))
            return r.fail(*root.find("origin"), "origin belongs to a track of pieces, not of points");
        const json_value* list = r.member("points", json_value::kind::array);
        if (!list)
            return false;
        if (list->items.size() < limits::min_points || list->items.size() > limits::max_points)
            return r.fail(*list, "points must hold " + std::to_string(limits::min_points) + " to " +
                                     std::to_string(limits::max_points) + " points");
        out.points.resize(list->items.size());
        for (std::size_t i = 0; i < list->items.size(); ++i)
            if (!read_centre_point(list->items[i], i, out.points[i], error))
                return false;
    }

    if ((out.has_start = r.has("start")) && !read_pose(*root.find("start"), "start", false, out.start, error))
        return false;
    if ((out.has_arch = r.has("arch")) && !read_floor_point(*root.find("arch"), "arch", out.arch, error))
        return false;
    if ((out.has_start_line = r.has("start_line")) &&
        !read_floor_point(*root.find("start_line"), "start_line", out.start_line, error))
        return false;
    if ((out.has_finish_line = r.has("finish_line")) &&
        !read_floor_point(*root.find("finish_line"), "finish_line", out.finish_line, error))
        return false;
    return true;
}

std::string track_description_text(const track_description& d)
{
    const auto point = [](const track_description::floor_point& p)
    {
        return "{\"x_mm\": " + number_text(p.x_mm) + ", \"z_mm\": " + number_text(p.z_mm) + "}";
    };
    const auto pose = [](const track_description::pose& p)
    {
        std::string out = "{\"x_mm\": " + number_text(p.x_mm) + ", \"z_mm\": " + number_text(p.z_mm);
        if (p.has_heading)
            out += ", \"heading_deg\": " + number_text(p.heading_deg);
        return out + "}";
    };
    std::string out = "{\n";
    out += "  \"format\": " + json_string(track_description_format) + ",\n";
    out += "  \"name\": " + json_string(d.name) + ",\n";
    if (!d.description.empty())
        out += "  \"description\": " + json_string(d.description) + ",\n";
    out += "  \"width_mm\": " + number_text(d.width_mm) + ",\n";
    if (d.has_start)
        out += "  \"start\": " + pose(d.start) + ",\n";
    if (d.has_arch)
        out += "  \"arch\": " + point(d.arch) + ",\n";
    if (d.has_start_line)
        out += "  \"start_line\": " + point(d.start_line) + ",\n";
    if (d.has_finish_line)
        out += "  \"finish_line\": " + point(d.finish_line) + ",\n";
    if (d.from_points)
    {
        out += "  \"points\": [\n";
        for (std::size_t i = 0; i < d.points.size(); ++i)
        {
            const track_description::centre_point& p = d.points[i];
            out += "    [" + number_text(p.x_mm) + ", " + number_text(p.z_mm);
            if (p.width_mm > 0)
                out += ", " + number_text(p.width_mm);
            out += i + 1 < d.points.size() ? "],\n" : "]\n";
        }
        return out + "  ]\n}\n";
    }
    out += "  \"origin\": " + pose(d.origin) + ",\n";
    out += "  \"pieces\": [\n";
    for (std::size_t i = 0; i < d.pieces.size(); ++i)
    {
        const track_description::piece& p = d.pieces[i];
        out += "    {";
        if (p.radius_mm > 0)
            out += "\"radius_mm\": " + number_text(p.radius_mm) + ", \"" +
                   (p.turn_deg > 0 ? "right_deg" : "left_deg") + "\": " + number_text(std::fabs(p.turn_deg));
        else
            out +=
                "\"straight_mm\": " + (p.closing ? std::string("\"closing\"") : number_text(p.straight_mm));
        if (p.width_mm > 0)
            out += ", \"width_mm\": " + number_text(p.width_mm);
        out += i + 1 < d.pieces.size() ? "},\n" : "}\n";
    }
    return out + "  ]\n}\n";
}
