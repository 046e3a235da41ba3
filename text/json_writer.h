#ifndef REDEZE_TEXT_JSON_WRITER_H
#define REDEZE_TEXT_JSON_WRITER_H

#include <string>

// JSON texts that text/json_reader.h reads back exactly.

// A finite number in its shortest form that reads back as the same double:
// whole numbers as such (100000, not 1e+05), never the locale's decimal comma.
std::string json_number_text(double value);

// A string in quotes, '"', '\\' and control characters escaped.
std::string json_string_text(const std::string& text);

#endif
