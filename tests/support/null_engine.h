#ifndef REDEZE_TESTS_SUPPORT_NULL_ENGINE_H
#define REDEZE_TESTS_SUPPORT_NULL_ENGINE_H

#include <memory>
#include <vector>

#include <irrlicht.h>

#include "app/Capp_options.h"

// Owns one engine reference: drops it when it goes.
struct dropper
{
    void operator()(irr::IReferenceCounted* object) const
    {
        if (object)
            object->drop();
    }
};
template <class T>
using ref = std::unique_ptr<T, dropper>;

// A null-driver device (no window) that writes engine log lines only at
// log_level and above (none by default); the caller owns the reference.
irr::IrrlichtDevice* quiet_null_device(irr::ELOG_LEVEL log_level = irr::ELL_NONE);

// Options for a Capp on the null driver without engine log lines.
Capp_options null_options();

// Keeps every text it is asked to draw, with its placement.
class recording_font : public irr::gui::IGUIFont
{
public:
    struct call
    {
        irr::core::stringw text;
        irr::core::recti position;
        irr::video::SColor colour;
        bool hcenter;
        bool vcenter;
        const irr::core::recti* clip;
    };

    void draw(const irr::core::stringw& text, const irr::core::recti& position, irr::video::SColor colour,
              bool hcenter, bool vcenter, const irr::core::recti* clip) override
    {
        calls.push_back({text, position, colour, hcenter, vcenter, clip});
    }
    irr::core::dimension2d<irr::u32> getDimension(const wchar_t*) const override
    {
        return irr::core::dimension2d<irr::u32>(0, 0);
    }
    irr::s32 getCharacterFromPos(const wchar_t*, irr::s32) const override { return -1; }
    void setKerningWidth(irr::s32) override {}
    void setKerningHeight(irr::s32) override {}
    irr::s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    irr::s32 getKerningHeight() const override { return 0; }
    void setInvisibleCharacters(const wchar_t*) override {}

    std::vector<call> calls;
};

#endif
