#ifndef REDEZE_WINDOW_VIDEO_PROGRESS_H
#define REDEZE_WINDOW_VIDEO_PROGRESS_H

#include <cstdint>
#include <string>

// A video of a replay takes seconds to minutes to write (each frame drawn in
// software and encoded): the program says how far it is at every tenth of
// the way, so that a long video is not a silent one. Frames are counted in
// the order they are written, 1 to count.
//
// The percentage (10 to 90) that writing frame `written` of `count`
// reaches, or 0 when it completes no new tenth (and for the last frame,
// which the closing line reports).
unsigned video_progress_percent(std::uint64_t written, std::uint64_t count);

// The progress line without its line feed: "video: 30 % (361 of 1201 frames)".
std::string video_progress_line(unsigned percent, std::uint64_t written, std::uint64_t count);

#endif
