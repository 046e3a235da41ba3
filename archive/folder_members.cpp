#include "archive/folder_members.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/input_file.h"
#include "files/run_files.h"

namespace fs = std::filesystem;

namespace
{
std::string mib(unsigned long long bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}
}  // namespace

std::shared_ptr<const Carchive_contents> folder_members(const std::string& folder, bool ignore_case,
                                                        bool ignore_paths, std::string& error)
{
    const fs::path root(folder);
    // The walk first, nothing read: what the tree holds, within its caps.
    std::vector<std::string> names;
    unsigned long long total = 0;
    unsigned entries = 0;
    std::error_code fault;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, fault), end;
    for (; !fault && it != end; it.increment(fault))
    {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().lexically_relative(root).generic_string();
        if (++entries > folder_archive::max_entries)
        {
            error = "more than " + std::to_string(folder_archive::max_entries) +
                    " files and folders: a folder archive holds a track's members";
            return nullptr;
        }
        if (static_cast<unsigned>(it.depth()) >= folder_archive::max_depth)
        {
            error = "member '" + name + "': deeper than " + std::to_string(folder_archive::max_depth) +
                    " folders";
            return nullptr;
        }
        std::error_code kind_fault;
        const fs::file_status status = entry.symlink_status(kind_fault);
        if (fs::is_symlink(status))
        {
            error = "member '" + name + "': a symbolic link (a folder archive holds files and folders only)";
            return nullptr;
        }
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
        {
            error = "member '" + name + "': " + file_kind(entry.path().string()) + ", not a file";
            return nullptr;
        }
        const unsigned long long size = entry.file_size(kind_fault);
        if (kind_fault)
        {
            error = "member '" + name + "': cannot be read: " + kind_fault.message();
            return nullptr;
        }
        if (size > Carchive_contents::member_cap)
        {
            error = "member '" + name + "': " + std::to_string(size) + " bytes, over the " +
                    mib(Carchive_contents::member_cap) + " cap per member";
            return nullptr;
        }
        total += size;
        if (total > Carchive_contents::archive_cap)
        {
            error = "member '" + name + "': the members hold more than the " +
                    mib(Carchive_contents::archive_cap) + " cap in all";
            return nullptr;
        }
        names.push_back(name);
    }
    if (fault)
    {
        error = "cannot be read: " + fault.message();
        return nullptr;
    }
    // In the order of their names, whatever order the folder lists them in.
    std::sort(names.begin(), names.end());
    std::vector<Carchive_contents::member> members;
    for (const std::string& name : names)
    {
        std::string bytes, detail;
        const input_fault read =
            read_input_file((root / fs::path(name)).string(), Carchive_contents::member_cap, bytes, detail);
        if (read != input_fault::none)
        {
            error = "member '" + name + "': " + input_fault_text(read, detail, Carchive_contents::member_cap);
            return nullptr;
        }
        Carchive_contents::member m;
        m.name = name;
        m.bytes.assign(bytes.begin(), bytes.end());
        members.push_back(std::move(m));
    }
    return Carchive_contents::from_members(std::move(members), ignore_case, ignore_paths, error);
}
