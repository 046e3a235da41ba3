#ifndef REDEZE_VEHICLE_VEHICLE_READER_H
#define REDEZE_VEHICLE_VEHICLE_READER_H

#include <string>
#include <vector>

#include "vehicle/vehicle_description.h"

// The first key's value of every vehicle file.
extern const char* const vehicle_file_format;

// A vehicle's name as files and programs take it: 1 to 64 of a-z, 0-9, '_'
// and '-'.
bool valid_vehicle_name(const std::string& name);

// Reads a vehicle file's text (vehicle_description.h; the keys, ranges and
// defaults are vehicle_fields.cpp's table) as strictly as the track
// descriptions are read: the JSON of text/json_reader.h (no comments, NaN,
// duplicate keys, trailing commas), "format" first, no key that is not in
// the table or that belongs to another dynamics model, every number in its
// range. The form is read up to its first fault; once it is sound, the
// checks across keys run and give every fault they find:
//   - the axles stand within the footprint, and the track is no wider;
//   - the centre of mass lies on the wheelbase (strictly between the axles
//     for the single-track model, whose axle loads it shares out);
//   - the blend's dynamic_above_mps exceeds its kinematic_below_mps.
// Each fault is one line that starts with its place and names the key:
// "line 12, column 9: dynamics.front_tyre.b_per_rad -3 is out of range
// (above 0 to 100)". False when there is any; out is then unspecified.
bool read_vehicle_description(const std::string& text, vehicle_description& out,
                              std::vector<std::string>& faults);

// The same with the first fault alone: what a program that was given a
// vehicle prints before it stops.
bool read_vehicle_description(const std::string& text, vehicle_description& out, std::string& error);

// The description as a file: what read_vehicle_description reads back into
// the same values. Numbers in their shortest exact form; the keys of the
// vehicle's model only, defaults written out.
std::string vehicle_description_text(const vehicle_description& vehicle);

// Reads a vehicle file: no larger than vehicle_limits::max_file_bytes, then
// read_vehicle_description. False with one line per fault, each starting
// with the path ("cars/mine.json: line 3, column 14: ...", or
// "cars/mine.json: no such file").
bool read_vehicle_file(const std::string& path, vehicle_description& out, std::vector<std::string>& faults);

#endif
