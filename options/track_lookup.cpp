#include "options/track_lookup.h"

#include <algorithm>
#include <cstdlib>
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

std::string user_tracks_folder()
{
    const auto variable = [](const char* name)
    {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    if (!variable("REDEZE_TRACKS").empty())
        return variable("REDEZE_TRACKS");
#ifdef _WIN32
    if (!variable("APPDATA").empty())
        return (fs::path(variable("APPDATA")) / "redeze" / "tracks").string();
#else
    if (!variable("XDG_DATA_HOME").empty())
        return (fs::path(variable("XDG_DATA_HOME")) / "redeze" / "tracks").string();
    if (!variable("HOME").empty())
        return (fs::path(variable("HOME")) / ".local" / "share" / "redeze" / "tracks").string();
#endif
    return std::string();
}

std::vector<std::string> track_folders_for(const std::string& program_path)
{
    std::vector<std::string> folders{tracks_folder_for(program_path)};
    const std::string user = user_tracks_folder();
    if (!user.empty())
        folders.push_back(user);
    return folders;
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

std::vector<std::string> track_names_in(const std::vector<std::string>& folders)
{
    std::vector<std::string> names;
    for (const std::string& folder : folders)
        for (const std::string& name : track_names(folder))
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    return names;
}

std::string track_archive(const std::string& folder, const std::string& name, std::string& error)
{
    return track_archive_in(std::vector<std::string>{folder}, name, error);
}

std::string track_archive_in(const std::vector<std::string>& folders, const std::string& name,
                             std::string& error)
{
    if (is_track_name(name))
        for (const std::string& folder : folders)
        {
            const std::vector<std::string> here = track_names(folder);
            if (std::find(here.begin(), here.end(), name) != here.end())
                return (fs::path(folder) / (name + ".pk3")).string();
        }
    const std::vector<std::string> names = track_names_in(folders);
    if (names.empty())
    {
        std::string where;
        for (const std::string& folder : folders)
            where += (where.empty() ? "'" : " or '") + folder + "'";
        error = "no track '" + name + "': there are no tracks in " + where;
        return std::string();
    }
    std::string list;
    for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
    error = "no track '" + name + "' (tracks: " + list + ")";
    return std::string();
}
