#ifndef REDEZE_PROCESS_NO_NEW_PROCESSES_H
#define REDEZE_PROCESS_NO_NEW_PROCESSES_H

#include <string>

// From now on this process may start no other process: a fork(), vfork()
// or a clone() that is not a thread (what system() and posix_spawn() make
// too) kills it with SIGSYS at once, so that nothing of it goes on in two
// processes; threads are still allowed. For a process that runs code it
// cannot vouch for (an isolated plug-in's host). A seccomp filter on Linux
// (kept across exec, never lifted); false with one line in error where
// there is none.
bool forbid_new_processes(std::string& error);

// The signal that forbid_new_processes kills with (SIGSYS; 0 where there is
// none): a parent that sees its child killed by it knows why.
int new_process_signal();

#endif
