#ifndef REDEZE_VEHICLE_CFIELD_READER_H
#define REDEZE_VEHICLE_CFIELD_READER_H

#include <initializer_list>
#include <string>

#include "text/json_reader.h"

// Reads the keys of one JSON object of a vehicle file. Each number's range
// and each optional number's default come from the format table
// (vehicle_fields.h), found by the object's path there ("dynamics.drivetrain",
// "sensors[].mount", "rangefinder") and the key. Faults are one line:
// "line 12, column 9: dynamics.front_tyre.b_per_rad -3 is out of range
// (above 0 to 100)", the key named as the file has it (shown: "sensors[4]
// (Top).range_mm").
class Cfield_reader
{
public:
    // value: the object (anything else is refused by is_object); path: its
    // place in the table ("" for the file's top); shown: how messages name
    // it, empty for path.
    Cfield_reader(const json_value& value, std::string path, std::string shown, std::string& error);

    // The value must be an object; what says which ("the body").
    bool is_object();
    // Every key is one of these.
    bool only(std::initializer_list<const char*> keys);
    // A key of the object that belongs to other models: refused with the
    // models that take it.
    bool not_for(const char* key, const std::string& model);

    bool has(const char* key) const { return value.find(key) != nullptr; }
    const json_value* find(const char* key) const { return value.find(key); }

    bool number(const char* key, double& out);
    // The table's default when the key is missing.
    bool optional_number(const char* key, double& out);
    bool optional_boolean(const char* key, bool& out);
    bool string(const char* key, std::string& out);
    // A member that must be there and be an object (a list); null after the
    // fault.
    const json_value* object(const char* key);
    const json_value* list(const char* key);

    // A reader of another object that reports to the same error line.
    Cfield_reader reader_of(const json_value& object, const std::string& object_path,
                            const std::string& object_shown) const
    {
        return Cfield_reader(object, object_path, object_shown, error);
    }

    // "line 3, column 14: " for a value.
    static std::string place(const json_value& value);
    // The line a fault is written to, for a function that reads part of the
    // object in its own way.
    std::string& error_line() { return error; }

    // Fails with what at the value's place.
    bool fail(const json_value& at, const std::string& what);
    // The key's name in messages: "body.length_mm"; the object's.
    std::string shown_key(const char* key) const;
    const std::string& shown_name() const { return shown; }
    const json_value& value;

private:
    std::string table_key(const char* key) const;
    bool number_value(const json_value& v, const char* key, double& out);

    const std::string path;
    const std::string shown;
    std::string& error;
};

#endif
