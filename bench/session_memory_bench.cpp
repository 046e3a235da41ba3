// Resident memory one more session adds to a process, with each session
// loading its own copy of the track and of the archive's members (the path
// the windowed program keeps), with the sessions sharing one track
// (Ctrack_cache) but each mounting its own copy of the members, with both
// shared, as sessions were started while each held a Capp, and a Csession
// as it is now: the car as plain values on the shared track, no engine
// device. One run measures the four, each in a forked child of its own so
// that none inherits another's freed heap: a child starts warm-up sessions
// on the generated archive, reads VmRSS (/proc/self/status), starts more,
// reads it again, and reports the growth per added session.
//
// A session of the first three is what Csession::start built without a
// plug-in or sinks: a Capp on the null driver that draws nothing, the
// judge's walls and centre line, and a few frames of the basic autopilot,
// so that what the first frames allocate (the selectors' query stamps) is
// counted. The fourth is a Csession of the basic autopilot without sinks,
// after the same frames.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Capp.h"
#include "session/Csession.h"
#include "session/Ctrack_cache.h"
#include "session/null_application.h"
#include "sim/Cbasic_autopilot.h"
#include "world/Ctrack.h"
#include "world/centre_line_from_engine.h"
#include "world/wall_contact_from_engine.h"

namespace
{
const int warm_up_sessions = 2;
const int measured_sessions = 8;
// A Csession is a few kB: more of them, so that whole pages add up.
const int measured_plain_sessions = 256;
const int frames = 10;

// What the sessions share.
enum class sharing
{
    nothing,
    track,
    track_and_archive,
    plain_session
};

long resident_kb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

struct session
{
    std::unique_ptr<Csession> plain;
    std::unique_ptr<Cbasic_autopilot> autopilot;
    std::unique_ptr<Capp> app;
    // The judge's data: a copy of the session's own, or the shared track's.
    std::unique_ptr<Cwall_contact> own_walls;
    std::unique_ptr<centre_line_member> own_line;
    std::shared_ptr<const Cwall_contact> shared_walls;
    std::shared_ptr<const Ccentre_line> shared_line;
};

bool start(session& s, const std::string& archive, sharing shares)
{
    if (shares == sharing::plain_session)
    {
        session_options o;
        o.archive = archive;
        o.console = false;
        s.plain.reset(new Csession(o));
        if (!s.plain->start())
            return false;
        for (int k = 0; k < frames; ++k)
            s.plain->step();
        return true;
    }
    Capp_options options = null_application_options(archive);
    options.telemetry = "";
    options.render = false;
    const bool shared = shares != sharing::nothing;
    std::shared_ptr<const Ctrack> track;
    if (shared)
    {
        std::string error;
        const Ctrack_cache::shared_archive cached = Ctrack_cache::process().archive(archive, error);
        if (!cached.track)
        {
            std::cerr << error << "\n";
            return false;
        }
        track = cached.track;
        options.track = track;
        if (shares == sharing::track_and_archive)
            options.archive_contents = cached.contents;
    }
    s.app.reset(new Capp(options));
    if (!s.app->init())
        return false;
    stop_engine_clock(*s.app);
    if (shared)
    {
        s.shared_walls = Ctrack::walls_of(track);
        s.shared_line = Ctrack::centre_line_of(track);
    }
    else
    {
        s.own_walls.reset(new Cwall_contact(wall_contact_from_node(s.app->border_node)));
        s.own_line.reset(new centre_line_member(load_centre_line(s.app->filesystem)));
    }
    s.autopilot.reset(new Cbasic_autopilot());
    s.app->set_autopilot(s.autopilot.get());
    s.app->autopilot_active = true;
    for (irr::u32 k = 1; k <= frames; ++k)
    {
        s.app->device->getTimer()->setTime(k * 16);
        s.app->step();
    }
    return true;
}

// kB per added session, or a negative number when a session failed.
double growth_per_session(const std::string& archive, sharing shares)
{
    const int measured = shares == sharing::plain_session ? measured_plain_sessions : measured_sessions;
    std::vector<session> sessions(warm_up_sessions + measured);
    for (int i = 0; i < warm_up_sessions; ++i)
        if (!start(sessions[i], archive, shares))
            return -1;
    const long before = resident_kb();
    for (int i = warm_up_sessions; i < warm_up_sessions + measured; ++i)
        if (!start(sessions[i], archive, shares))
            return -1;
    const long after = resident_kb();
    return double(after - before) / measured;
}

// growth_per_session in a child process, its console silenced.
double measured_in_child(const std::string& archive, sharing shares)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        std::ostringstream swallowed;
        std::cout.rdbuf(swallowed.rdbuf());
        const double kb = growth_per_session(archive, shares);
        const std::string text = std::to_string(kb);
        const ssize_t written = write(channel[1], text.c_str(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    char text[64] = {};
    const ssize_t got = child > 0 ? read(channel[0], text, sizeof text - 1) : -1;
    close(channel[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return got > 0 ? std::stod(text) : -1;
}
}  // namespace

int main(int argc, char** argv)
{
    const std::string archive = argc > 1 ? argv[1] : std::string(REDEZE_BUILD_DIR) + "/sim.pk3";
    const double own = measured_in_child(archive, sharing::nothing);
    const double track = measured_in_child(archive, sharing::track);
    const double both = measured_in_child(archive, sharing::track_and_archive);
    const double plain = measured_in_child(archive, sharing::plain_session);
    std::printf("resident memory of one more session (%d added after %d, %d for the Csession; VmRSS):\n",
                measured_sessions, warm_up_sessions, measured_plain_sessions);
    std::printf("  Capp, own track and archive:    %8.1f kB\n", own);
    std::printf("  Capp, shared track:             %8.1f kB\n", track);
    std::printf("  Capp, shared track and archive: %8.1f kB\n", both);
    std::printf("  Csession (the car as values):   %8.1f kB\n", plain);
    if (own > 0 && track >= 0 && both >= 0)
        std::printf("  shared both / own:              %8.3f\n", both / own);
    if (both > 0 && plain >= 0)
        std::printf("  Csession / Capp shared both:    %8.3f\n", plain / both);
    return own > 0 && track >= 0 && both >= 0 && plain >= 0 ? 0 : 1;
}
