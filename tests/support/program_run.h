#ifndef REDEZE_TESTS_SUPPORT_PROGRAM_RUN_H
#define REDEZE_TESTS_SUPPORT_PROGRAM_RUN_H

#include <string>

#include "tests/support/temp_dir.h"

// What a program run by a test did.
struct program_result
{
    int exit_code = -1;  // -1 when it did not exit normally
    std::string out;     // standard output
    std::string err;     // standard error
};

// Runs program (a path) with arguments (shell words, quoted by the caller)
// in folder as its working folder.
program_result run_program(const Ctemp_dir& folder, const std::string& program, const std::string& arguments);

// The value after "name: " on a line of text, or "" when no line has it.
std::string line_value(const std::string& text, const std::string& name);

// Python's print() of expression over the JSON file at path, read as r.
std::string json_values(const std::string& path, const std::string& expression);

#endif
