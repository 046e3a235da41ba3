#ifndef REDEZE_TRACK_TRACK_COMMANDS_H
#define REDEZE_TRACK_TRACK_COMMANDS_H

#include <ostream>
#include <string>

#include "track/track_options.h"

// Runs one command of redeze-track: what it made on out (one line), each
// warning and the fault that stopped it on err (one line each, naming the
// file), and the exit code as its result (track_options.h). program_path is
// argv[0], beside which the default template archive is looked for.
int run_track_command(const track_options& options, const std::string& program_path, std::ostream& out,
                      std::ostream& err);

#endif
