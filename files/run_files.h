#ifndef REDEZE_FILES_RUN_FILES_H
#define REDEZE_FILES_RUN_FILES_H

#include <string>
#include <vector>

// The one rule for the files a run reads and writes, asked by every program
// and API before it opens any of them: the runner and the window (per car of
// a race), the replay and its video, redeze-track, the Python environments
// and the scripts.
//
//   - No two of them are one file, unless both are only read: the same
//     device and inode for files that exist, the same path once resolved
//     (symbolic links followed, "." and ".." taken away, relative to the
//     working folder) for files not made yet. A character device is exempt:
//     /dev/null takes any number of outputs.
//   - An output that exists is a regular file (or a folder, which its
//     writer then fails to write, as before). One written in place as the
//     run goes (file_use::output: telemetry, trace, replay, results) may be
//     a character device too (/dev/null, /dev/full, a terminal), which it
//     writes as a stream. One written whole beside its name and renamed
//     into place (file_use::whole_output: archives, descriptions, videos,
//     saved replays) may not: the rename would replace the device by a file.
//     A FIFO (writing would wait for a reader), a socket and a block device
//     are refused as either.
//   - An output that is a symbolic link writes the file it points to (the
//     link stays; a whole output's temporary file is made beside the target
//     and renamed over it), and is judged as that file; a link that points
//     nowhere yet makes its target. A loop of links is refused.
//   - Inputs are judged when they are opened (files/input_file.h); here
//     they take part in the same-file rule only.
//
// A refusal is one line that names the option (the role) and the path,
// both options and paths for two that are one file; the callers end with
// their code for bad options (64, ValueError) before anything is written.

enum class file_use
{
    input,         // read
    output,        // created (or truncated) and written in place
    whole_output,  // written whole to a temporary file beside it, then renamed over it
};

struct run_file
{
    std::string role;  // as messages name it: "--telemetry", "car 2's --trace"
    std::string path;  // as given; empty for none (skipped)
    file_use use;
};

// Checks the files of one run, in their order; false with one line in
// error at the first fault.
bool check_run_files(const std::vector<run_file>& files, std::string& error);

// The file that writing to path writes: path itself, or the end of the
// chain of symbolic links it starts (relative links resolved from their own
// folder). False with one line in error for a loop of links.
bool output_target(const std::string& path, std::string& target, std::string& error);

// What a file that exists is, in words for messages ("a FIFO", "a folder",
// "a character device"); empty for a regular file or a file that does not
// exist. Follows symbolic links.
std::string file_kind(const std::string& path);

#endif
