#ifndef REDEZE_PYTHON_CTOP_PICTURE_H
#define REDEZE_PYTHON_CTOP_PICTURE_H

#include <cstddef>
#include <memory>
#include <vector>

#include "display/Ctop_view.h"

class Csession;

// render_mode="rgb_array" of the learning environments: the top view
// (display/Ctop_view.h) of one car's session, drawn without any graphics
// device. The track is drawn once from the session's walls, centre line and
// arch; the driven line follows the frames the session keeps
// (session_options::keep_frames), drawn as they come and started again when
// the session's episode starts again.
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
    std::unique_ptr<Ctop_view> view;
    std::size_t drawn = 0;   // kept frames already in the driven line
    unsigned char last[80];  // the last of them, as kept
};

#endif
