#ifndef REDEZE_DESIGN_CENTRE_LINE_TEXT_H
#define REDEZE_DESIGN_CENTRE_LINE_TEXT_H

#include <string>

#include "design/Ctrack_design.h"

// The archive member "centre_line.txt": the track's centre line as a closed
// polyline, for judging progress and lateral offset at run time.
//
// ASCII, lines ending in "\n", numbers in the C locale whatever the process's
// locale. Lines starting with '#' are comments. After the comments:
//
//     redeze-centre-line 1         magic and format version
//     name <[a-z0-9_-]+>           the track's name
//     half_width_mm <number>       corridor half width, mm: the widest anywhere
//     points <N>                   3 <= N <= 100000
//     <x> <z> [<half_width>]       N lines: world mm on the floor plane (the
//                                  engine's frame, left-handed, Y up) and,
//                                  when the width changes along the track,
//                                  the local half width, mm, on every line
//     end
//
// The points run in the driving direction; the last joins the first. The
// first is the start pose's projection on the centre line, so progress counts
// from the start. They are the design's samples (every piece's start and, on
// arcs, at most 3 degrees of turn apart), consecutive points distinct. To the
// driver's right of a direction (dx, dz) is (dz, -dx): a car heading -X has
// +Z on its right. docs/centre_line.md has the reader's side.
std::string centre_line_text(const Ctrack_design& design, const std::string& name);

// True when name is a valid track name of the format: [a-z0-9_-]+.
bool valid_track_name(const std::string& name);

#endif
