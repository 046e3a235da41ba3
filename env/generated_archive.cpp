#include "env/generated_archive.h"

#include <map>
#include <mutex>
#include <vector>

#include "archive/Carchive_contents.h"
#include "design/track_members.h"
#include "files/input_file.h"
#include "session/Ctrack_cache.h"

namespace
{
// The template archives' shared members, by path: read once, kept for the
// process (a few hundred kB each).
std::shared_ptr<const Carchive_contents> template_members(const std::string& path, std::string& error)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Carchive_contents>> read;
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = read.find(path);
    if (found != read.end())
        return found->second;
    // Opened without waiting (files/input_file.h): a FIFO is refused.
    std::string text, detail;
    if (read_input_file(path, Carchive_contents::archive_cap, text, detail) != input_fault::none)
    {
        error = "the template archive '" + path + "' cannot be read";
        return nullptr;
    }
    const std::vector<char> bytes(text.begin(), text.end());
    std::string fault;
    std::shared_ptr<const Carchive_contents> contents = Carchive_contents::check(bytes, true, true, fault);
    if (!contents)
    {
        error = "the template archive '" + path + "': " + fault;
        return nullptr;
    }
    read[path] = contents;
    return contents;
}
}  // namespace

bool make_generated_archive(irr::u32 seed, track_difficulty difficulty, const std::string& template_archive,
                            generated_archive& out, std::string& error)
{
    return make_generated_archive(seed, difficulty, model_car_size, "", template_archive, out, error);
}

bool make_generated_archive(irr::u32 seed, track_difficulty difficulty, const vehicle_size& vehicle,
                            const std::string& vehicle_name, const std::string& template_archive,
                            generated_archive& out, std::string& error)
{
    std::string why;
    if (!generator_fits(vehicle, why))
    {
        error = "no track can be generated for the vehicle '" + vehicle_name + "': " + why;
        return false;
    }
    const std::shared_ptr<const Carchive_contents> common = template_members(template_archive, error);
    if (!common)
        return false;
    const generated_track generated = generate_track(seed, difficulty, vehicle, vehicle_name);
    std::vector<Carchive_contents::member> members;
    for (const std::string& name : common_member_names())
    {
        const Carchive_contents::member* m = common->find(name);
        if (!m)
        {
            error = "the template archive '" + template_archive + "' has no member '" + name + "'";
            return false;
        }
        members.push_back(*m);
    }
    for (const archive_member& m : generated.track.members)
    {
        Carchive_contents::member made;
        made.name = m.name;
        made.bytes.assign(m.bytes.begin(), m.bytes.end());
        members.push_back(std::move(made));
    }
    // Checked for a mount that ignores case and folders, as a Capp mounts.
    out.members = Carchive_contents::from_members(std::move(members), true, true, error);
    if (!out.members)
        return false;
    out.name = "(generated)/" + generated.description.name + ".pk3";
    out.track_seed = seed;
    Ctrack_cache::process().add_members(out.name, out.members);
    return true;
}
