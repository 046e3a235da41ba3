#ifndef REDEZE_ENV_CTOP_PICTURE_H
#define REDEZE_ENV_CTOP_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/Ctop_view.h"
#include "record/replay_record.h"

class Csession;

// render_mode="rgb_array" of the learning environments: the top view
// (display/Ctop_view.h) of one car's session, drawn without any graphics
// device. The track is drawn once from the session's walls, centre line and
// arch, and again when the session is on another track (a generated track
// for each episode, an autoreset's included); the driven line follows the
// frames the session keeps (session_options::keep_frames), drawn as they
// come and started again when the session's episode starts again. A varied
// car's beams are drawn as its lidars are turned.
class Ctop_picture
{
public:
    // session must be started and keep its frames.
    Ctop_picture(const Csession& session, int width, int height);

    int width() const { return view->width(); }
    int height() const { return view->height(); }
    // The latest frame of session: width * height * 3 bytes, top row first;
    // a race's other cars (others) beside it.
    void draw(const Csession& session, unsigned char* rgb, const std::vector<const Csession*>& others = {});

private:
    void draw_track(const Csession& session, int width, int height);

    std::unique_ptr<Ctop_view> view;
    std::uint64_t track = 0;  // the session's track the view shows (Csession::track_fingerprint)
    std::size_t drawn = 0;    // kept frames already in the driven line
    unsigned char last[replay_record_bytes];  // the last of them, as kept
};

#endif
