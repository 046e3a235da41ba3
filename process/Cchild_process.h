#ifndef REDEZE_PROCESS_CCHILD_PROCESS_H
#define REDEZE_PROCESS_CCHILD_PROCESS_H

#include <string>
#include <vector>

// A program run as a child of this process for as long as this object
// lives (an isolated plug-in's host, plugin/Cisolated_autopilot.h), apart
// from everything of ours: one end of a socket pair as its descriptor 3,
// its standard input /dev/null, its standard output ours, its standard
// error a pipe to us (non-blocking on its side: a child that writes more
// than we read loses lines, it never waits), no other descriptor of ours
// (our files are not its to write), in a process group of its own (a
// terminal's Ctrl+C is ours to handle, not its), and killed when the thread
// that started it ends (Linux's parent-death signal). It is ended only by
// its pid, the one this object started. POSIX only.
class Cchild_process
{
public:
    Cchild_process() = default;
    // Kills (SIGKILL) and reaps a child still running.
    ~Cchild_process();
    Cchild_process(const Cchild_process&) = delete;
    Cchild_process& operator=(const Cchild_process&) = delete;

    // Starts argv[0] (a path) with argv. False with one line in error when
    // it cannot be started (the program missing, no room for a process).
    bool start(const std::vector<std::string>& argv, std::string& error);

    // Our end of the socket pair, which the caller takes over (and closes);
    // -1 once taken or before start().
    int take_socket();

    // Reads, without waiting, what the child wrote to its standard error:
    // its own lines that start with prefix are kept (last_line()), the
    // others are written to our standard error as they come.
    void read_errors(const std::string& prefix);
    // The latest kept line, prefix removed; "" for none.
    const std::string& last_line() const { return kept; }

    // Waits at most timeout_ms for the child to end; true once it has.
    bool wait(int timeout_ms);
    // Ends the child at once (SIGKILL to its pid) and reaps it.
    void kill();
    bool running() const { return pid > 0 && !reaped; }
    // How it ended: "exited with status 1", "was killed by signal 6
    // (Aborted)"; "" while it runs. signal_number() is 0 for an exit.
    std::string how_it_ended() const;
    int signal_number() const;

private:
    int pid = -1;
    int our_socket = -1;
    int errors = -1;  // the read end of its standard error
    std::string pending;
    std::string kept;
    bool reaped = false;
    int status = 0;
};

#endif
