#include "app/joystick_report.h"

void write_joystick_report(std::ostream& out, bool activated,
                           const irr::core::array<irr::SJoystickInfo>& joysticks)
{
    if (!activated)
    {
        out << "Joystick support is not enabled." << std::endl;
        return;
    }
    out << "Joystick support is enabled and " << joysticks.size() << " joystick(s) are present." << std::endl;
    for (irr::u32 i = 0; i < joysticks.size(); ++i)
    {
        const irr::SJoystickInfo& info = joysticks[i];
        // The position in the list, which is what "joystick:device" names.
        out << "Joystick " << i << ":" << std::endl;
        out << "\tName: '" << info.Name.c_str() << "'" << std::endl;
        out << "\tAxes: " << info.Axes << std::endl;
        out << "\tButtons: " << info.Buttons << std::endl;
        const char* hat = "unknown";
        if (info.PovHat == irr::SJoystickInfo::POV_HAT_PRESENT)
            hat = "present";
        else if (info.PovHat == irr::SJoystickInfo::POV_HAT_ABSENT)
            hat = "absent";
        out << "\tHat is: " << hat << std::endl;
    }
}
