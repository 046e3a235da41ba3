#pragma once

#include <vector>

// A polished-concrete floor picture of side x side pixels, RGB rows top-down:
// warm mid grey with cloudy value noise, a few soft lighter and darker
// patches, fine grain and rare pores. It tiles seamlessly in both directions
// (every feature wraps around the edges) and depends on nothing but side, so
// each run gives the same pixels.
std::vector<unsigned char> make_concrete_texture(unsigned side);
