#ifndef REDEZE_TESTS_SUPPORT_HEADLESS_APP_H
#define REDEZE_TESTS_SUPPORT_HEADLESS_APP_H

#include <memory>
#include <string>

#include <irrlicht.h>

#include "app/Capp.h"
#include "tests/support/temp_dir.h"

// The real application on the null driver (no window), started in a fresh
// temporary working folder with the generated archive, its timer stopped
// so that each frame happens at a time the test chooses.
class Cheadless_app
{
public:
    // archive: defaults to the build's sim.pk3.
    explicit Cheadless_app(const std::string& archive = std::string());
    ~Cheadless_app();

    // init()'s result; the timer is stopped at 0 afterwards.
    bool start();

    // start() with its console output swallowed (shown on failure).
    bool start_quietly();

    // One frame at device time ms.
    bool step_at(irr::u32 ms);

    // A key press (or release) through the engine's own event path.
    void press(irr::EKEY_CODE key, bool pressed_down = true);

    // A joystick state through the engine's own event path.
    void joystick(irr::u8 joystick, const irr::s16 (&axes)[6]);

    std::string path(const std::string& name) const { return folder.path() + "/" + name; }

    Ctemp_dir folder;
    std::unique_ptr<Capp> app;

private:
    std::string previous_folder;
};

// Path of the archive the build generated.
std::string built_archive();

#endif
