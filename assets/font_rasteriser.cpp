#include "assets/font_rasteriser.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <utility>

namespace
{

const unsigned first_code = 32;
const unsigned last_code = 126;

// Pixels left free between neighbouring rectangles: the lower-right marker
// takes the first, the second keeps glyphs from touching.
const unsigned glyph_gap = 2;

const unsigned char upper_left_marker[4] = {255, 0, 0, 255};   // opaque red
const unsigned char lower_right_marker[4] = {0, 0, 255, 255};  // opaque blue
// Transparent black; glyph pixels are white, so neither can equal a marker.
const unsigned char background[4] = {0, 0, 0, 0};

struct rendered_glyph
{
    int left = 0;     // pen position to the bitmap's left edge, pixels
    int top = 0;      // baseline to the bitmap's top edge, pixels, up positive
    int advance = 0;  // pixels
    unsigned width = 0;
    unsigned rows = 0;
    std::vector<unsigned char> coverage;  // width * rows, 0..255, rows top-down
};

bool render_glyphs(const std::string& ttf_path, unsigned pixel_size, std::vector<rendered_glyph>& glyphs,
                   std::string& error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "cannot initialise FreeType";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, ttf_path.c_str(), 0, &face) != 0)
    {
        error = "cannot open font " + ttf_path;
        FT_Done_FreeType(library);
        return false;
    }

    bool ok = FT_Set_Pixel_Sizes(face, 0, pixel_size) == 0;
    if (!ok)
        error = "cannot set the pixel size " + std::to_string(pixel_size);
    for (unsigned code = first_code; ok && code <= last_code; ++code)
    {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        {
            error = "cannot render character " + std::to_string(code);
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows > 0 && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays < 2))
        {
            error = "character " + std::to_string(code) + " is not an 8-bit grey bitmap";
            ok = false;
            break;
        }

        rendered_glyph glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);  // 26.6 fixed point
        glyph.width = bitmap.width;
        glyph.rows = bitmap.rows;
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
        // A negative pitch stores the rows bottom-up.
        const unsigned stride = static_cast<unsigned>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
        const unsigned max_grey = static_cast<unsigned>(bitmap.num_grays - 1);
        for (unsigned row = 0; row < glyph.rows; ++row)
        {
            const unsigned stored_row = bitmap.pitch < 0 ? glyph.rows - 1 - row : row;
            const unsigned char* source = bitmap.buffer + static_cast<std::size_t>(stride) * stored_row;
            for (unsigned x = 0; x < glyph.width; ++x)
                glyph.coverage[static_cast<std::size_t>(row) * glyph.width + x] =
                    static_cast<unsigned char>(source[x] * 255u / max_grey);
        }
        glyphs.push_back(std::move(glyph));
    }

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

// Where one glyph's rectangle sits on the sheet.
struct placement
{
    unsigned x = 0;
    unsigned y = 0;
    unsigned width = 0;
    unsigned ink_x = 0;  // bitmap's left edge inside the rectangle
};

// The rectangle spans the advance and all of the ink: the engine neither
// draws outside it nor knows side bearings, so ink that pokes out (the tail
// of "j", the hook of "f") widens the rectangle instead of being cut off.
placement horizontal_extent(const rendered_glyph& glyph, bool first)
{
    const int left = std::min(0, glyph.left);
    const int right = std::max(glyph.advance, glyph.left + static_cast<int>(glyph.width));
    placement place;
    place.width = static_cast<unsigned>(std::max(1, right - left));
    // The first rectangle also holds the sample pixels (1, 0) and (2, 0).
    if (first)
        place.width = std::max(place.width, 3u);
    place.ink_x = static_cast<unsigned>(glyph.left - left);
    return place;
}

// Packs the rectangles row by row into sheet_width; returns the number of
// pixel rows used (markers included), or 0 when a rectangle does not fit.
unsigned pack(const std::vector<rendered_glyph>& glyphs, unsigned glyph_height, unsigned sheet_width,
              std::vector<placement>& places)
{
    places.clear();
    unsigned x = 0;
    unsigned y = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        placement place = horizontal_extent(glyphs[i], i == 0);
        // The lower-right marker sits in the column just right of the rectangle.
        if (place.width + 1 > sheet_width)
            return 0;
        if (x + place.width + 1 > sheet_width)
        {
            x = 0;
            y += glyph_height + glyph_gap;
        }
        place.x = x;
        place.y = y;
        places.push_back(place);
        x += place.width + glyph_gap;
    }
    // The last row's lower-right markers lie on the row just below it.
    return y + glyph_height + 1;
}

unsigned next_power_of_two(unsigned value)
{
    unsigned result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

void set_pixel(font_sheet& sheet, unsigned x, unsigned y, const unsigned char colour[4])
{
    std::copy(colour, colour + 4, sheet.rgba.begin() + (static_cast<std::size_t>(y) * sheet.width + x) * 4);
}

}  // namespace

bool rasterise_font_sheet(const std::string& ttf_path, unsigned pixel_size, font_sheet& sheet,
                          std::string& error)
{
    std::vector<rendered_glyph> glyphs;
    if (!render_glyphs(ttf_path, pixel_size, glyphs, error))
        return false;

    // One common cell height from the tallest ascender and the deepest
    // descender among the glyphs, plus a blank top row for the upper-left
    // markers, which the engine turns transparent.
    int ascent = 0;
    int descent = 0;
    for (const rendered_glyph& glyph : glyphs)
    {
        if (glyph.rows == 0)
            continue;
        ascent = std::max(ascent, glyph.top);
        descent = std::max(descent, static_cast<int>(glyph.rows) - glyph.top);
    }
    const unsigned glyph_height = static_cast<unsigned>(1 + ascent + descent);

    // Power-of-two sides keep every driver from rescaling the sheet (which
    // would blur the glyphs); the narrowest width whose rows fit in a square
    // or flatter sheet wins.
    std::vector<placement> places;
    unsigned width = 0;
    unsigned height = 0;
    for (unsigned candidate = 64; candidate <= 4096; candidate <<= 1)
    {
        const unsigned used = pack(glyphs, glyph_height, candidate, places);
        if (used != 0 && next_power_of_two(used) <= candidate)
        {
            width = candidate;
            height = next_power_of_two(used);
            break;
        }
    }
    if (width == 0)
    {
        error = "glyphs of size " + std::to_string(pixel_size) + " do not fit a 4096-pixel sheet";
        return false;
    }

    sheet.width = width;
    sheet.height = height;
    sheet.glyph_height = glyph_height;
    sheet.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (std::size_t i = 0; i < sheet.rgba.size(); i += 4)
        std::copy(background, background + 4, sheet.rgba.begin() + i);

    for (std::size_t i = 0; i < glyphs.size(); ++i)
    {
        const rendered_glyph& glyph = glyphs[i];
        const placement& place = places[i];
        const unsigned ink_y = place.y + 1 + static_cast<unsigned>(ascent - glyph.top);
        for (unsigned row = 0; row < glyph.rows; ++row)
            for (unsigned x = 0; x < glyph.width; ++x)
            {
                const unsigned char alpha = glyph.coverage[static_cast<std::size_t>(row) * glyph.width + x];
                if (alpha == 0)
                    continue;
                const unsigned char white[4] = {255, 255, 255, alpha};
                set_pixel(sheet, place.x + place.ink_x + x, ink_y + row, white);
            }
        set_pixel(sheet, place.x, place.y, upper_left_marker);
        set_pixel(sheet, place.x + place.width, place.y + glyph_height, lower_right_marker);
    }
    // The engine takes the lower-right marker colour from pixel (1, 0), inside
    // the blank top row of the first glyph, and the background from (2, 0).
    set_pixel(sheet, 1, 0, lower_right_marker);
    set_pixel(sheet, 2, 0, background);
    return true;
}
