#pragma once

#include <string>
#include <vector>

// Writes a 24-bit uncompressed Windows BMP. rgb holds width * height * 3
// bytes, rows top-down, each pixel R, G, B; the file stores rows bottom-up in
// B, G, R order, each padded to a multiple of 4 bytes. Returns false on bad
// sizes or a failed write.
bool write_bmp_rgb(const std::string& path, unsigned width, unsigned height,
                   const std::vector<unsigned char>& rgb);

// A square BMP of side pixels, every pixel (r, g, b).
bool write_solid_bmp(const std::string& path, unsigned side, unsigned char r, unsigned char g,
                     unsigned char b);
