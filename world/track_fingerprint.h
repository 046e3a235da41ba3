#ifndef REDEZE_WORLD_TRACK_FINGERPRINT_H
#define REDEZE_WORLD_TRACK_FINGERPRINT_H

#include <cstdint>

#include <irrlicht.h>

// Identifies a track by its walls: FNV-1a over the vertex positions of the
// border mesh (every buffer, in order), so that two archives with other
// walls get other fingerprints. The snapshots and the replay files carry
// it; a null node or a node without a mesh gives the hash of nothing.
std::uint64_t walls_fingerprint(irr::scene::IMeshSceneNode* border);

#endif
