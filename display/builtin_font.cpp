#include "display/builtin_font.h"

using namespace irr;

void release_builtin_font(gui::IGUIEnvironment* gui, video::IVideoDriver* driver)
{
    gui::IGUIFont* font = gui->getBuiltInFont();
    if (!font)
        return;
    gui::IGUISpriteBank* bank = font->getType() == gui::EGFT_BITMAP
                                    ? static_cast<gui::IGUIFontBitmap*>(font)->getSpriteBank()
                                    : nullptr;
    // The environment's reference first: a skin made while it holds no font
    // is given none.
    gui->removeFont(font);
    gui::IGUISkin* skin = gui->createSkin(gui->getSkin()->getType());
    // The old skin goes, and with it the font's last reference.
    gui->setSkin(skin);
    skin->drop();
    if (!bank)
        return;
    // The bank holds a reference to its texture, the cache the other.
    for (u32 i = 0; i < bank->getTextureCount(); ++i)
        driver->removeTexture(bank->getTexture(i));
    bank->clear();
}
