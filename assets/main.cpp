// redeze_assetgen: writes the generated members every track archive shares.
//   <out_dir> <ttf_path>      the fonts and textures into out_dir (the track's
//                             own members are redeze-track's: the build makes
//                             each track archive with it)
//   --layout-json <file>      world/track_layout.h as JSON, for scripts
// Any failure ends the program with a message on standard error and exit
// code 1, so the build stops there.

#include "assets/bmp_writer.h"
#include "assets/concrete_texture.h"
#include "assets/font_rasteriser.h"
#include "assets/track_layout_json.h"
#include "image/png_writer.h"

#include <fstream>
#include <iostream>
#include <string>

namespace
{

// Em sizes in pixels: the small font fills the panel's and lidar views'
// 20-pixel rows, the large one the speed readout.
const unsigned small_font_pixels = 20;
const unsigned large_font_pixels = 68;

const unsigned solid_texture_side = 16;
const unsigned concrete_side = 512;

bool write_font(const std::string& out_dir, const std::string& name, const std::string& ttf_path,
                unsigned pixel_size)
{
    font_sheet sheet;
    std::string error;
    if (!rasterise_font_sheet(ttf_path, pixel_size, sheet, error))
    {
        std::cerr << "redeze_assetgen: " << name << ": " << error << '\n';
        return false;
    }
    if (!write_png_rgba(out_dir + "/" + name, sheet.width, sheet.height, sheet.rgba))
    {
        std::cerr << "redeze_assetgen: cannot write " << name << '\n';
        return false;
    }
    return true;
}

bool write_textures(const std::string& out_dir)
{
    struct solid
    {
        const char* name;
        unsigned char r, g, b;
    };
    const solid solids[] = {
        {"black.bmp", 0, 0, 0},
        {"white.bmp", 255, 255, 255},
        {"green.bmp", 0, 255, 0},
        {"red.bmp", 255, 0, 0},
    };
    for (const solid& s : solids)
        if (!write_solid_bmp(out_dir + "/" + s.name, solid_texture_side, s.r, s.g, s.b))
        {
            std::cerr << "redeze_assetgen: cannot write " << s.name << '\n';
            return false;
        }

    const char* concrete_name = "beton cire 2.bmp";
    if (!write_bmp_rgb(out_dir + "/" + concrete_name, concrete_side, concrete_side,
                       make_concrete_texture(concrete_side)))
    {
        std::cerr << "redeze_assetgen: cannot write " << concrete_name << '\n';
        return false;
    }
    return true;
}

bool write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        std::cerr << "redeze_assetgen: cannot write " << path << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 3 && mode == "--layout-json")
        return write_text(argv[2], track_layout_json()) ? 0 : 1;
    if (argc != 3 || mode.compare(0, 2, "--") == 0)
    {
        std::cerr << "usage: redeze_assetgen <out_dir> <ttf_path>\n"
                     "         writes the fonts and textures every track archive holds into out_dir,\n"
                     "         rasterising the fonts from the TrueType file ttf_path\n"
                     "       redeze_assetgen --layout-json <file>\n"
                     "         writes the track nodes' placements and the start pose as JSON\n";
        return 1;
    }
    const std::string out_dir = argv[1];
    const std::string ttf_path = argv[2];
    return write_font(out_dir, "font20.png", ttf_path, small_font_pixels) &&
                   write_font(out_dir, "font68.png", ttf_path, large_font_pixels) && write_textures(out_dir)
               ? 0
               : 1;
}
