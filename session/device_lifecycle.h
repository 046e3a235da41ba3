#ifndef REDEZE_SESSION_DEVICE_LIFECYCLE_H
#define REDEZE_SESSION_DEVICE_LIFECYCLE_H

#include <mutex>

// Creating and destroying an engine device sets the engine's process-wide
// state (its logger, its timer's start): in a process whose sessions run on
// several threads, devices come and go one at a time, under this lock (the
// sessions' own, and any other device the process makes beside them, such
// as a window that shows a session). Steps never take it.
std::mutex& device_lifecycle();

#endif
