#include "vehicle/Cfield_reader.h"

#include <cmath>

#include "text/json_writer.h"
#include "vehicle/vehicle_fields.h"

std::string Cfield_reader::place(const json_value& value)
{
    return "line " + std::to_string(value.line) + ", column " + std::to_string(value.column) + ": ";
}

Cfield_reader::Cfield_reader(const json_value& value, std::string path, std::string shown, std::string& error)
    : value(value), path(std::move(path)), shown(shown.empty() ? this->path : std::move(shown)), error(error)
{
}

std::string Cfield_reader::table_key(const char* key) const
{
    return path.empty() ? std::string(key) : path + "." + key;
}

std::string Cfield_reader::shown_key(const char* key) const
{
    return shown.empty() ? std::string(key) : shown + "." + key;
}

bool Cfield_reader::fail(const json_value& at, const std::string& what)
{
    error = place(at) + what;
    return false;
}

bool Cfield_reader::is_object()
{
    if (value.type == json_value::kind::object)
        return true;
    return fail(value, (shown.empty() ? std::string("a vehicle file") : shown) + " must be an object, not " +
                           json_kind_name(value.type));
}

bool Cfield_reader::only(std::initializer_list<const char*> keys)
{
    for (const auto& member : value.members)
    {
        bool known = false;
        for (const char* key : keys)
            known = known || member.first == key;
        if (known)
            continue;
        std::string list;
        for (const char* key : keys)
            list += (list.empty() ? "" : ", ") + std::string(key);
        return fail(member.second, "unknown key \"" + json_shown(member.first) + "\"" +
                                       (shown.empty() ? "" : " in " + shown) + " (keys: " + list + ")");
    }
    return true;
}

bool Cfield_reader::not_for(const char* key, const std::string& model)
{
    const json_value* v = value.find(key);
    if (!v)
        return true;
    return fail(*v, shown_key(key) + " belongs to the " + vehicle_field_of(table_key(key)).models +
                        " model, not to " + model);
}

bool Cfield_reader::number_value(const json_value& v, const char* key, double& out)
{
    const vehicle_field& f = vehicle_field_of(table_key(key));
    if (v.type != json_value::kind::number)
        return fail(v, shown_key(key) + " must be a number, not " + json_kind_name(v.type));
    if (v.number < f.low || v.number > f.high || (f.low_open && v.number == f.low))
        return fail(v, shown_key(key) + " " + v.text + " is out of range (" + (f.low_open ? "above " : "") +
                           json_number_text(f.low) + " to " + json_number_text(f.high) + ")");
    out = v.number;
    return true;
}

bool Cfield_reader::number(const char* key, double& out)
{
    const json_value* v = value.find(key);
    if (!v)
        return fail(value, shown_key(key) + " is missing");
    return number_value(*v, key, out);
}

bool Cfield_reader::optional_number(const char* key, double& out)
{
    const json_value* v = value.find(key);
    if (v)
        return number_value(*v, key, out);
    const vehicle_field& f = vehicle_field_of(table_key(key));
    if (!std::isnan(f.fallback))
        out = f.fallback;
    return true;
}

bool Cfield_reader::optional_boolean(const char* key, bool& out)
{
    const json_value* v = value.find(key);
    if (!v)
    {
        out = vehicle_field_of(table_key(key)).fallback != 0;
        return true;
    }
    if (v->type != json_value::kind::boolean)
        return fail(*v, shown_key(key) + " must be true or false, not " + json_kind_name(v->type));
    out = v->boolean;
    return true;
}

bool Cfield_reader::string(const char* key, std::string& out)
{
    const json_value* v = value.find(key);
    if (!v)
        return fail(value, shown_key(key) + " is missing");
    if (v->type != json_value::kind::string)
        return fail(*v, shown_key(key) + " must be a string, not " + json_kind_name(v->type));
    out = v->text;
    return true;
}

const json_value* Cfield_reader::object(const char* key)
{
    const json_value* v = value.find(key);
    if (!v)
    {
        fail(value, shown_key(key) + " is missing");
        return nullptr;
    }
    if (v->type != json_value::kind::object)
    {
        fail(*v, shown_key(key) + " must be an object, not " + json_kind_name(v->type));
        return nullptr;
    }
    return v;
}

const json_value* Cfield_reader::list(const char* key)
{
    const json_value* v = value.find(key);
    if (!v)
    {
        fail(value, shown_key(key) + " is missing");
        return nullptr;
    }
    if (v->type != json_value::kind::array)
    {
        fail(*v, shown_key(key) + " must be a list, not " + json_kind_name(v->type));
        return nullptr;
    }
    return v;
}
