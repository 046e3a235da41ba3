#ifndef REDEZE_FUZZ_FUZZ_ENGINE_H
#define REDEZE_FUZZ_FUZZ_ENGINE_H

#include <irrlicht.h>

// One silent null-driver device for the whole fuzzing process, made at the
// first call, as the program makes one; a device that cannot be made stops
// the fuzzer at once.
inline irr::IrrlichtDevice* fuzz_engine()
{
    static irr::IrrlichtDevice* const device = []
    {
        irr::SIrrlichtCreationParameters parameters;
        parameters.DriverType = irr::video::EDT_NULL;
        parameters.LoggingLevel = irr::ELL_NONE;
        irr::IrrlichtDevice* made = irr::createDeviceEx(parameters);
        if (!made)
            __builtin_trap();
        return made;
    }();
    return device;
}

#endif
