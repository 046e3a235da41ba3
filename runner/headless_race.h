#ifndef REDEZE_RUNNER_HEADLESS_RACE_H
#define REDEZE_RUNNER_HEADLESS_RACE_H

#include <string>

#include "runner/headless_options.h"

// The runner's race (options.race.cars given): the cars on archive, the
// race's lines and summary on standard output, its results file; returns
// the exit code (headless_options.h), after one line on standard error for
// anything but a finished race.
int run_headless_race(const headless_options& options, const std::string& archive, const char* program);

// --list-grid: the start poses of the race's cars on archive (of
// max_race_cars cars when no --car is given), one line each; exit 1 with
// one line when the archive cannot be read or the grid does not fit.
int list_headless_grid(const headless_options& options, const std::string& archive, const char* program);

#endif
