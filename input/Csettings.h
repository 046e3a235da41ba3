#ifndef REDEZE_INPUT_CSETTINGS_H
#define REDEZE_INPUT_CSETTINGS_H

#include <iostream>

#include <irrlicht.h>

// The settings file, read once at start-up through the engine's file
// system (so it may live in the mounted archive), then looked up by
// "section:name" keys such as "joystick:device".
class Csettings
{
public:
    Csettings(irr::IrrlichtDevice* device, const irr::core::stringw& file_name);

    // False when the file cannot be opened; nothing is stored or printed then.
    // Each stored setting is echoed to echo (standard output) as "key value".
    bool load(std::ostream& echo = std::cout);

    // The value stored under key, or the empty text.
    irr::core::stringw get(const irr::core::stringw& key) const;

    // The value's leading decimal number (optional sign, saturating at the
    // s32 limits); 0 for a missing key or a value without leading digits.
    irr::s32 get_int(const irr::core::stringw& key) const;

    irr::IrrlichtDevice* device;
    irr::core::stringw file_name;
    irr::core::map<irr::core::stringw, irr::core::stringw> values;
};

// Leading optional sign and decimal digits of 8-bit text, saturating at
// the s32 limits; no blanks skipped.
irr::s32 parse_settings_int(const irr::core::stringc& text);

#endif
