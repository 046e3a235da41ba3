#ifndef REDEZE_CAMERA_CAMERA_TRACK_H
#define REDEZE_CAMERA_CAMERA_TRACK_H

#include <memory>
#include <string>

#include <irrlicht.h>

#include "camera/Ccamera_scene.h"

class Ctrack;

// A texture of the track's archive as an RGB picture, read through the
// engine's image loaders from files (the archive mounted, as a Capp mounts
// it); false when it is missing or unreadable.
bool read_texture(irr::io::IFileSystem* files, irr::video::IVideoDriver* driver, const char* name,
                  rgb_image& out);

// The camera scene of a track as the window shows it: every piece of
// world/track_pieces.h where its node puts it (sensor/track_triangles.h),
// the textured ones in their texture's mean colour (the painted lines'
// textures are one colour), the others in the white of their vertices, all
// fogged; and the floor's texture. Null, with the reason in error, when the
// floor's texture cannot be read.
std::shared_ptr<const Ccamera_scene> camera_scene_of(const Ctrack& track, irr::io::IFileSystem* files,
                                                     irr::video::IVideoDriver* driver, std::string& error);

#endif
