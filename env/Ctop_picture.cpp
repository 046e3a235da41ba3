#include "env/Ctop_picture.h"

#include <cstring>

#include "record/replay_record.h"
#include "session/Csession.h"
#include "world/Ccentre_line.h"
#include "world/Ctrack.h"

Ctop_picture::Ctop_picture(const Csession& session, int width, int height)
{
    draw_track(session, width, height);
}

void Ctop_picture::draw_track(const Csession& session, int width, int height)
{
    const Ctrack& shared = *session.track();
    top_view_track track;
    track.walls = shared.floor_walls();
    if (const std::optional<Ccentre_line>& line = shared.centre_line().line)
        track.centre_line = line->points();
    if (shared.has_gate())
    {
        const irr::core::aabbox3df& box = shared.gate_box();
        track.has_gate = true;
        track.gate_min_x = box.MinEdge.X;
        track.gate_min_z = box.MinEdge.Z;
        track.gate_max_x = box.MaxEdge.X;
        track.gate_max_z = box.MaxEdge.Z;
    }
    view.reset(new Ctop_view(track, width, height));
    this->track = session.track_fingerprint();
    drawn = 0;
}

namespace
{
top_view_car car_of(const Csession& session)
{
    const frame_record& now = session.state();
    top_view_car car;
    if (const std::optional<car_variation>& varied = session.variation())
        for (int i = 0; i < 4; ++i)
            car.yaw_error_degrees[i] = varied->lidar_yaw[i];
    car.x = now.x;
    car.z = now.z;
    car.heading_degrees = now.heading_degrees;
    car.readings[0] = now.left;
    car.readings[1] = now.right;
    car.readings[2] = now.front;
    car.readings[3] = now.top;
    return car;
}
}  // namespace

void Ctop_picture::draw(const Csession& session, unsigned char* rgb,
                        const std::vector<const Csession*>& others)
{
    if (session.track_fingerprint() != track)
        draw_track(session, view->width(), view->height());
    const std::vector<unsigned char>& kept = session.kept_records();
    const std::size_t frames = kept.size() / replay_record_bytes;
    // A new episode since the last picture: fewer frames, or others.
    if (frames < drawn || (drawn > 0 && std::memcmp(kept.data() + (drawn - 1) * replay_record_bytes, last,
                                                    replay_record_bytes) != 0))
    {
        view->clear_trail();
        drawn = 0;
    }
    if (drawn == 0)
        view->extend_trail(session.options().start.x, session.options().start.z);
    for (; drawn < frames; ++drawn)
    {
        frame_record f;
        read_replay_record(kept.data() + drawn * replay_record_bytes, f);
        view->extend_trail(f.x, f.z);
    }
    if (drawn > 0)
        std::memcpy(last, kept.data() + (drawn - 1) * replay_record_bytes, replay_record_bytes);
    std::vector<top_view_car> other_cars;
    for (const Csession* other : others)
        other_cars.push_back(car_of(*other));
    view->draw(car_of(session), rgb, other_cars);
}
