#include "camera/camera_track.h"

#include "sensor/track_triangles.h"
#include "world/Ctrack.h"
#include "world/track_pieces.h"

using namespace irr;

bool read_texture(io::IFileSystem* files, video::IVideoDriver* driver, const char* name, rgb_image& out)
{
    if (!files || !driver || !files->existFile(name))
        return false;
    video::IImage* image = driver->createImageFromFile(name);
    if (!image)
        return false;
    const core::dimension2du size = image->getDimension();
    out.width = static_cast<int>(size.Width);
    out.height = static_cast<int>(size.Height);
    out.rgb.resize(std::size_t(size.Width) * size.Height * 3);
    std::size_t k = 0;
    for (u32 y = 0; y < size.Height; ++y)
        for (u32 x = 0; x < size.Width; ++x)
        {
            const video::SColor c = image->getPixel(x, y);
            out.rgb[k++] = static_cast<std::uint8_t>(c.getRed());
            out.rgb[k++] = static_cast<std::uint8_t>(c.getGreen());
            out.rgb[k++] = static_cast<std::uint8_t>(c.getBlue());
        }
    image->drop();
    return true;
}

std::shared_ptr<const Ccamera_scene> camera_scene_of(const Ctrack& track, io::IFileSystem* files,
                                                     video::IVideoDriver* driver, std::string& error)
{
    rgb_image floor;
    if (!read_texture(files, driver, track_pieces::floor_texture, floor))
    {
        error =
            std::string("camera: the floor's texture '") + track_pieces::floor_texture + "' cannot be read";
        return nullptr;
    }
    std::vector<Ccamera_scene::piece> pieces;
    for (std::size_t i = 0; i < track_pieces::count; ++i)
    {
        Ccamera_scene::piece p;
        p.triangles = piece_triangles(track, i);
        if (p.triangles.empty())
            continue;
        rgb_image texture;
        if (track_pieces::all[i].texture &&
            read_texture(files, driver, track_pieces::all[i].texture, texture) && !texture.rgb.empty())
        {
            double sum[3] = {0, 0, 0};
            for (std::size_t k = 0; k < texture.rgb.size(); ++k)
                sum[k % 3] += texture.rgb[k];
            const double texels = double(texture.rgb.size() / 3);
            for (int k = 0; k < 3; ++k)
                p.rgb[k] = static_cast<std::uint8_t>(sum[k] / texels + 0.5);
        }
        pieces.push_back(std::move(p));
    }
    return std::make_shared<const Ccamera_scene>(floor, pieces);
}
