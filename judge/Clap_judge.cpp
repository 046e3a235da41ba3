#include "judge/Clap_judge.h"

Clap_judge::Clap_judge(double length_mm) : length(length_mm > 0 ? length_mm : 0) {}

void Clap_judge::passage(bool completes_lap, irr::f32 lap_time_s)
{
    if (completes_lap)
    {
        lap l;
        l.time_s = lap_time_s;
        l.contacts = lap_contacts;
        l.progress_mm = lap_progress;
        const bool went_round = length == 0 || lap_progress >= min_lap_fraction * length;
        l.valid = l.contacts == 0 && went_round;
        done.push_back(l);
    }
    // The next lap starts here; an episode still going on touches it too.
    lap_contacts = touching ? 1 : 0;
    lap_progress = 0;
}

void Clap_judge::motion(bool contact, double progress_mm)
{
    if (contact && !touching)
    {
        ++episodes;
        ++lap_contacts;
    }
    touching = contact;
    lap_progress += progress_mm;
}
