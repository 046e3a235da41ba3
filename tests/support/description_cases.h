#ifndef REDEZE_TESTS_SUPPORT_DESCRIPTION_CASES_H
#define REDEZE_TESTS_SUPPORT_DESCRIPTION_CASES_H

#include <string>
#include <vector>

// Track descriptions for the tests of redeze-track and the seeds of the
// description fuzzer.

// A sound track of pieces: a 19.4 m oval of 1500 mm bends in a 1400 mm
// corridor, with every key of the format; the bad cases change it in one
// place each.
std::string sound_description();
// A sound track of points, with a narrower stretch.
std::string sound_points_description();

// A description that must be refused, and a part of the one line that
// refuses it (the piece or key and the fault).
struct description_case
{
    std::string name;  // for the test's messages
    std::string text;
    std::string fault;
};

// Every kind of fault: not JSON, the wrong form, numbers out of range or not
// numbers, and tracks that do not close, cross themselves, are too narrow or
// too tight for the car, leave the floor, or have the car, the arch or a
// line off the loop.
std::vector<description_case> bad_descriptions();

#endif
