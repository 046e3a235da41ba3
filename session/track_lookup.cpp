#include "session/track_lookup.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
bool is_track_name(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c)
                       { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}
}  // namespace

std::string tracks_folder_for(const std::string& program_path)
{
    std::error_code error;
    const fs::path beside = fs::path(program_path).parent_path() / "tracks";
    if (!fs::path(program_path).parent_path().empty() && fs::is_directory(beside, error))
        return beside.string();
    return "tracks";
}

std::vector<std::string> track_names(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& path = it->path();
        if (path.extension() == ".pk3" && is_track_name(path.stem().string()) && it->is_regular_file(error))
            names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string track_archive(const std::string& folder, const std::string& name, std::string& error)
{
    const std::vector<std::string> names = track_names(folder);
    if (is_track_name(name) && std::find(names.begin(), names.end(), name) != names.end())
        return (fs::path(folder) / (name + ".pk3")).string();
    if (names.empty())
    {
        error = "no track '" + name + "': there are no tracks in '" + folder + "'";
        return std::string();
    }
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    error = "no track '" + name + "' (tracks: " + list + ")";
    return std::string();
}
