#ifndef REDEZE_OPTIONS_OPTION_FILES_H
#define REDEZE_OPTIONS_OPTION_FILES_H

#include <string>
#include <vector>

#include "files/run_files.h"
#include "options/car_entry.h"
#include "options/option_values.h"

// The files a command line's run reads and writes, known before any is
// opened, for the rule of files/run_files.h: the archive (on archive, the
// path the program resolved), the vary file, the autopilot plug-ins, and the
// telemetry, trace and replay of the car or of every car of a race (car n's
// race_car_file names, its roles "car n's --telemetry"), in that order. The
// programs add their own (the runner's --results, the window's --replay
// and --video).
std::vector<run_file> option_files(const driving_options& driving, const race_command_line& race,
                                   const std::string& archive);

#endif
