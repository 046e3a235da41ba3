#include "env/Cepisode_tracks.h"

#include <utility>

Cepisode_tracks::Cepisode_tracks(track_difficulty difficulty, std::string template_archive, irr::u32 seed,
                                 generated_archive first, const vehicle_size& vehicle,
                                 std::string vehicle_name)
    : level(difficulty),
      template_path(std::move(template_archive)),
      size(vehicle),
      vehicle(std::move(vehicle_name)),
      base(seed),
      current(std::move(first))
{
}

void Cepisode_tracks::restart(irr::u32 seed)
{
    base = seed;
    episode = 0;
}

void Cepisode_tracks::choose(irr::u32 track_seed)
{
    chosen = true;
    chosen_seed = track_seed;
}

bool Cepisode_tracks::next(std::string& archive, std::string& error)
{
    // Unsigned arithmetic wraps modulo 2^32, as the stream's rule says.
    const irr::u32 seed = chosen ? chosen_seed : base + episode * stream_step;
    if (chosen)
        chosen = false;
    else
        ++episode;
    if (seed != current.track_seed || !current.members)
    {
        generated_archive made;
        if (!make_generated_archive(seed, level, size, vehicle, template_path, made, error))
            return false;
        current = std::move(made);
    }
    archive = current.name;
    return true;
}
