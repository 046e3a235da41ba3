#include "tests/support/telemetry_run.h"

#include "session/Csession.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

std::string basic_autopilot_telemetry(double seconds, irr::u32 frame_ms)
{
    Ctemp_dir folder;
    session_options options;
    options.archive = built_archive();
    options.frame_ms = frame_ms;
    options.telemetry = folder.path() + "/telemetry_file.csv";
    options.console = false;
    Csession session(options);
    if (!session.start())
        return "";
    while (session.state().time_ms < seconds * 1000)
        if (!session.step())
            return "";
    if (!session.finish())
        return "";
    return read_file_bytes(options.telemetry);
}
