#pragma once

#include <string>
#include <vector>

// A bitmap-font sheet in the layout that the engine's CGUIFont reads from an
// image: the glyphs of the codes 32 to 126 in order, each in a rectangle that
// opens at an upper-left marker pixel (the colour of pixel (0, 0)) and ends one
// pixel before a lower-right marker pixel (the colour of pixel (1, 0)); pixel
// (2, 0) gives the background colour. The rectangle's width is also the
// glyph's advance, as the engine has no other spacing for such fonts.
// Glyphs are white, their coverage in the alpha channel, so the engine's text
// colour tints them; the background is transparent.
struct font_sheet
{
    unsigned width = 0;               // pixels, a power of two
    unsigned height = 0;              // pixels, a power of two
    unsigned glyph_height = 0;        // height of every glyph rectangle, pixels
    std::vector<unsigned char> rgba;  // width * height * 4 bytes, rows top-down
};

// Rasterises printable ASCII from the TrueType file at ttf_path with an em
// size of pixel_size pixels. Returns false with a message in error when the
// font cannot be read or rendered.
bool rasterise_font_sheet(const std::string& ttf_path, unsigned pixel_size, font_sheet& sheet,
                          std::string& error);
