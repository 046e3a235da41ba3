#include "judge/Crace_judge.h"

Crace_judge::Crace_judge(std::size_t n) : count(n), ongoing_episode(n * n, 0), cars(n) {}

void Crace_judge::passage(std::size_t i, const lap_event& event, const Clap_judge::lap& judged)
{
    if (event.what == lap_event::kind::none)
        return;
    car& c = cars[i];
    if (event.what == lap_event::kind::lap_completed)
    {
        lap l;
        l.time_s = judged.time_s;
        l.contacts = judged.contacts;
        l.car_contacts = c.lap_contacts;
        l.car_contacts_behind = c.lap_behind;
        l.progress_mm = judged.progress_mm;
        l.valid = judged.valid && l.car_contacts_behind == 0;
        c.laps.push_back(l);
    }
    // The next lap starts here, touched by the episodes going on.
    c.lap_contacts = 0;
    c.lap_behind = 0;
    for (std::size_t pair = 0; pair < ongoing_episode.size(); ++pair)
        if (ongoing_episode[pair] && (pair / count == i || pair % count == i))
        {
            ++c.lap_contacts;
            c.lap_behind += all[ongoing_episode[pair] - 1].first.behind == i;
        }
}

void Crace_judge::contacts(irr::u32 time_ms, const std::vector<touch>& touching)
{
    std::vector<std::size_t> now(ongoing_episode.size(), 0);
    for (const touch& t : touching)
    {
        const std::size_t pair = t.a * count + t.b;
        if (ongoing_episode[pair])
        {
            now[pair] = ongoing_episode[pair];
            continue;
        }
        all.push_back(episode{time_ms, t});
        now[pair] = all.size();
        for (std::size_t i : {t.a, t.b})
        {
            car& c = cars[i];
            ++c.contacts;
            ++c.lap_contacts;
            if (t.behind == i)
            {
                ++c.behind;
                ++c.lap_behind;
            }
        }
    }
    ongoing_episode.swap(now);
}

irr::u32 Crace_judge::valid_laps(std::size_t i) const
{
    irr::u32 valid = 0;
    for (const lap& l : cars[i].laps)
        valid += l.valid;
    return valid;
}
