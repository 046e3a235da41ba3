#ifndef REDEZE_PROCESS_STOP_REQUEST_H
#define REDEZE_PROCESS_STOP_REQUEST_H

// SIGINT (Ctrl+C) and SIGTERM as a polite request to stop: the handlers only
// note the signal; the frame loops check it between frames and end the run
// as they end it anyway (the window as if closed, the runner with its
// summary), so every file is written out with complete lines.

// Installs the handlers for SIGINT and SIGTERM.
void install_stop_handlers();

// The signal number that asked to stop, or 0 while none has.
int stop_requested();

// The exit code a shell gives a process ended by that signal: 128 + number
// (130 for SIGINT, 143 for SIGTERM).
int stop_exit_code(int signal_number);

#endif
