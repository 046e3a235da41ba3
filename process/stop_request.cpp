#include "process/stop_request.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t requested = 0;

extern "C" void note_stop_request(int signal_number)
{
    requested = signal_number;
}
}  // namespace

void install_stop_handlers()
{
    std::signal(SIGINT, note_stop_request);
    std::signal(SIGTERM, note_stop_request);
}

void install_run_signals()
{
    install_stop_handlers();
#ifdef SIGHUP
    std::signal(SIGHUP, note_stop_request);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int stop_requested()
{
    return requested;
}

int stop_exit_code(int signal_number)
{
    return 128 + signal_number;
}
