#ifndef REDEZE_TESTS_SUPPORT_TRACK_CHECKS_H
#define REDEZE_TESTS_SUPPORT_TRACK_CHECKS_H

#include <ostream>
#include <string>
#include <vector>

#include "design/Ctrack_design.h"

// What the tests of track designs and track archives share.

// The members every track archive holds.
extern const std::vector<const char*> track_archive_members;

// How many pairs of segments of the closed rings (floor points, mm) cross
// each other properly: segments that only touch, or lie on one line, do not
// count.
int ring_crossings(const std::vector<std::vector<Ctrack_design::point>>& rings);

// A built-in track: its description, assets/tracks/NAME.json, read and
// placed in the world as the build's archive of it is.
struct track_entry
{
    std::string name;
    std::string character;  // the description's one line
    Ctrack_design::layout layout;
};

// The built-in tracks, "default" first, then by name. A description that
// cannot be read or planned fails the test that asks.
const std::vector<track_entry>& builtin_tracks();

// Test names and messages show the track's name, not the entry's bytes.
void PrintTo(const track_entry& entry, std::ostream* out);

// A test's name for a track: its name with every character but letters and
// digits as '_'.
std::string track_test_name(const std::string& name);

#endif
