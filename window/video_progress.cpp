#include "window/video_progress.h"

unsigned video_progress_percent(std::uint64_t written, std::uint64_t count)
{
    if (written == 0 || written >= count)
        return 0;
    // The tenths reached after this frame and before it (integer division:
    // no rounding, each tenth reported once).
    const std::uint64_t now = written * 10 / count;
    const std::uint64_t before = (written - 1) * 10 / count;
    return now > before ? static_cast<unsigned>(now * 10) : 0;
}

std::string video_progress_line(unsigned percent, std::uint64_t written, std::uint64_t count)
{
    return "video: " + std::to_string(percent) + " % (" + std::to_string(written) + " of " +
           std::to_string(count) + " frames)";
}
