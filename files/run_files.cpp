#include "files/run_files.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace
{
// Links followed before a chain counts as a loop (Linux's own limit).
const int max_links = 40;

std::string kind_of(fs::file_type type)
{
    switch (type)
    {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::regular:
    case fs::file_type::not_found:
    case fs::file_type::none:
        return "";
    default:
        return "not a file of a known kind";
    }
}

// What one file of the list is, found once.
struct known_file
{
    const run_file* file;
    bool exists = false;
    fs::file_type type = fs::file_type::not_found;
    fs::path resolved;  // for a file not made yet
};

bool same_file(const known_file& a, const known_file& b)
{
    if (a.exists != b.exists)
        return false;
    if (!a.exists)
        return a.resolved == b.resolved;
    std::error_code fault;
    return fs::equivalent(a.file->path, b.file->path, fault) && !fault;
}

std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}
}  // namespace

bool output_target(const std::string& path, std::string& target, std::string& error)
{
    fs::path at(path);
    for (int links = 0;; ++links)
    {
        std::error_code fault;
        if (!fs::is_symlink(fs::symlink_status(at, fault)))
            break;
        if (links == max_links)
        {
            error = quoted(path) + ": too many levels of symbolic links (a loop of links)";
            return false;
        }
        const fs::path next = fs::read_symlink(at, fault);
        if (fault)
        {
            error = quoted(path) + ": " + fault.message();
            return false;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    target = at.string();
    return true;
}

std::string file_kind(const std::string& path)
{
    std::error_code fault;
    return kind_of(fs::status(path, fault).type());
}

bool check_run_files(const std::vector<run_file>& files, std::string& error)
{
    std::vector<known_file> known;
    for (const run_file& f : files)
    {
        if (f.path.empty())
            continue;
        known_file k{&f, false, fs::file_type::not_found, {}};
        std::string target = f.path;
        if (f.use != file_use::input && !output_target(f.path, target, error))
        {
            error = f.role + " " + error;
            return false;
        }
        std::error_code fault;
        const fs::file_status status = fs::status(target, fault);
        k.type = status.type();
        k.exists = fs::exists(status);
        if (!k.exists)
        {
            fs::path absolute = fs::absolute(target, fault);
            k.resolved = fault ? fs::path(target).lexically_normal() : fs::weakly_canonical(absolute, fault);
            if (fault)
                k.resolved = absolute.lexically_normal();
        }
        if (f.use != file_use::input && k.exists)
        {
            const bool device = k.type == fs::file_type::character;
            if (device && f.use == file_use::whole_output)
            {
                error =
                    f.role + " " + quoted(f.path) +
                    " is a character device, not a file: the output is written beside it and renamed into "
                    "its place, which would replace the device";
                return false;
            }
            if (!device && k.type != fs::file_type::regular && k.type != fs::file_type::directory)
            {
                error = f.role + " " + quoted(f.path) + " is " + kind_of(k.type) + ", not a file" +
                        (k.type == fs::file_type::fifo ? ": writing to it would wait for a reader" : "");
                return false;
            }
        }
        for (const known_file& earlier : known)
        {
            if (earlier.file->use == file_use::input && f.use == file_use::input)
                continue;
            if (k.type == fs::file_type::character || !same_file(earlier, k))
                continue;
            const run_file& e = *earlier.file;
            error = e.path == f.path
                        ? e.role + " and " + f.role + " both name " + quoted(f.path) +
                              ": each needs a file of its own"
                        : e.role + " " + quoted(e.path) + " and " + f.role + " " + quoted(f.path) +
                              " are the same file: each needs a file of its own";
            return false;
        }
        known.push_back(k);
    }
    return true;
}
