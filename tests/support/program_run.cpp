#include "tests/support/program_run.h"

#include <cstdlib>
#include <sstream>

#ifndef _WIN32
#include <sys/wait.h>
#endif

program_result run_program(const Ctemp_dir& folder, const std::string& program, const std::string& arguments)
{
    const std::string command =
        "cd \"" + folder.path() + "\" && \"" + program + "\" " + arguments + " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    program_result result;
#ifdef _WIN32
    result.exit_code = status;
#else
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = read_file_bytes(folder.path() + "/stdout.txt");
    result.err = read_file_bytes(folder.path() + "/stderr.txt");
    return result;
}

std::string line_value(const std::string& text, const std::string& name)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, name.size() + 2, name + ": ") == 0)
            return line.substr(name.size() + 2);
    return "";
}

std::string json_values(const std::string& path, const std::string& expression)
{
    Ctemp_dir out;
    const std::string command =
        "/usr/bin/python3 -c \"import json,sys; r=json.load(open(sys.argv[1])); print(" + expression +
        ")\" \"" + path + "\" > \"" + out.path() + "/values.txt\" 2>&1";
    if (std::system(command.c_str()) != 0)
        return "python failed: " + read_file_bytes(out.path() + "/values.txt");
    return read_file_bytes(out.path() + "/values.txt");
}
