#ifndef REDEZE_TESTS_SUPPORT_TRACK_CHECKS_H
#define REDEZE_TESTS_SUPPORT_TRACK_CHECKS_H

#include <ostream>
#include <vector>

#include "assets/Ctrack_design.h"
#include "assets/track_catalogue.h"

// What the tests of track designs and track archives share.

// The members every track archive holds.
extern const std::vector<const char*> track_archive_members;

// How many pairs of segments of the closed rings (floor points, mm) cross
// each other properly: segments that only touch, or lie on one line, do not
// count.
int ring_crossings(const std::vector<std::vector<Ctrack_design::point>>& rings);

// Test names and messages show the track's name, not the entry's bytes.
void PrintTo(const track_entry& entry, std::ostream* out);

#endif
