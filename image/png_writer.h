#ifndef REDEZE_IMAGE_PNG_WRITER_H
#define REDEZE_IMAGE_PNG_WRITER_H

#include <string>
#include <vector>

// Encodes an 8-bit RGBA image (colour type 6) as a PNG file in memory.
// rgba holds width * height * 4 bytes, rows top-down, each pixel R, G, B, A.
// The file carries only IHDR, IDAT and IEND: no gamma, time or text chunk, so
// the engine's loader applies no gamma correction and equal pixels always give
// equal bytes. Returns false (and leaves png empty) on bad sizes or a zlib error.
bool encode_png_rgba(unsigned width, unsigned height, const std::vector<unsigned char>& rgba,
                     std::vector<unsigned char>& png);

// encode_png_rgba, then writes the bytes to path.
bool write_png_rgba(const std::string& path, unsigned width, unsigned height,
                    const std::vector<unsigned char>& rgba);

#endif
