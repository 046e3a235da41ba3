#ifndef REDEZE_DISPLAY_BUILTIN_FONT_H
#define REDEZE_DISPLAY_BUILTIN_FONT_H

#include <irrlicht.h>

// Every engine device loads the engine's built-in font when it makes its GUI
// environment: a glyph table, and a sprite bank of one sprite per glyph,
// about 55 kB of heap in all, most of what a session without a window would
// otherwise spend on its GUI. Such a session draws nothing, so it gives
// them back at once: the font is removed from gui, the skin (which holds it,
// and which the engine gives no way to clear a font from) replaced by a new
// skin of the same type without a font, and the font's sprite bank, which
// the environment keeps to the end, emptied of its sprites, glyph rectangles
// and texture (also removed from driver's texture cache).
//
// Afterwards gui has no built-in font and its skin no font: the GUI
// elements, which all ask the skin for their font when they lay out or draw
// text, then lay out and draw no text, as they do when given no font. Call
// before any element is made or any other font loaded.
void release_builtin_font(irr::gui::IGUIEnvironment* gui, irr::video::IVideoDriver* driver);

#endif
