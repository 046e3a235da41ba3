#ifndef REDEZE_PROCESS_STOP_REQUEST_H
#define REDEZE_PROCESS_STOP_REQUEST_H

// SIGINT (Ctrl+C) and SIGTERM as a polite request to stop: the handlers only
// note the signal; the frame loops check it between frames and end the run
// as they end it anyway (the window as if closed, the runner with its
// summary), so every file is written out with complete lines.

// Installs the handlers for SIGINT and SIGTERM: what the windowed program
// started without arguments has always done.
void install_stop_handlers();

// install_stop_handlers(), and for runs (the runner, the window with
// options): SIGHUP, the terminal gone, asks to stop as SIGTERM does (exit
// 129 where SIGTERM's is 143), and SIGPIPE is ignored, so that a standard
// output nobody reads any more ("| head -1") neither ends the run nor cuts
// a file: writes to it fail (EPIPE) and what they held is dropped.
void install_run_signals();

// The signal number that asked to stop, or 0 while none has.
int stop_requested();

// The exit code a shell gives a process ended by that signal: 128 + number
// (129 for SIGHUP, 130 for SIGINT, 143 for SIGTERM).
int stop_exit_code(int signal_number);

#endif
