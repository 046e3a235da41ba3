#include "python/_redeze/bind_files.h"

#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

#include "files/Coutput_set.h"
#include "files/run_files.h"

namespace py = pybind11;

namespace
{
file_use use_named(const std::string& name)
{
    if (name == "input")
        return file_use::input;
    if (name == "output")
        return file_use::output;
    if (name == "whole_output")
        return file_use::whole_output;
    throw py::value_error("a file's use is 'input', 'output' or 'whole_output', not '" + name + "'");
}

[[noreturn]] void raise_os_error(const std::string& message)
{
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}
}  // namespace

void bind_files(py::module_& m)
{
    m.def(
        "check_run_files",
        [](const std::vector<std::tuple<std::string, std::string, std::string>>& given)
        {
            std::vector<run_file> files;
            for (const auto& [role, path, use] : given)
                files.push_back({role, path, use_named(use)});
            std::string error;
            if (!check_run_files(files, error))
                throw py::value_error(error);
        },
        py::arg("files"),
        "Checks (role, path, use) triples by the rule of a run's files (files/run_files.h): ValueError "
        "with the line naming both roles and the path for two that are one file, or an output that is "
        "not a file.");
    m.def(
        "write_whole_files",
        [](const std::vector<std::tuple<std::string, std::string, py::bytes>>& given, const std::string& what)
        {
            std::vector<run_file> files;
            for (const auto& [role, path, bytes] : given)
                files.push_back({role, path, file_use::whole_output});
            std::string error;
            if (!check_run_files(files, error))
                throw py::value_error(error);
            std::vector<std::pair<std::string, std::string>> contents;
            for (const auto& [role, path, bytes] : given)
                contents.emplace_back(path, std::string(bytes));
            bool written = true;
            {
                py::gil_scoped_release released;
                Coutput_set outputs(what);
                for (const auto& [path, bytes] : contents)
                    if (!(written = outputs.write(path, bytes, error)))
                        break;
                written = written && outputs.commit(error);
            }
            if (!written)
                raise_os_error(error);
        },
        py::arg("files"), py::arg("what"),
        "Writes (role, path, bytes) triples whole, both or neither (files/Coutput_set.h): ValueError as "
        "check_run_files for a refused path, OSError with the line when one cannot be written.");
}
