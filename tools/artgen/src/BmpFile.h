#pragma once
// Windows bitmaps: 24-bit and 8-bit palette pictures, stored bottom-up as the
// saver's loader expects, with or without the file header.
#include "Image.h"

#include <vector>

namespace artgen {

// The 40-byte information header, palette and pixels (what a resource holds).
std::vector<unsigned char> EncodeDib8(const IndexedImage& image, int paletteEntriesInHeader,
                                      int pixelsPerMetre);
std::vector<unsigned char> EncodeBmp8(const IndexedImage& image);
std::vector<unsigned char> EncodeBmp24(const ByteImage& image);
// Reads 8- or 24-bit uncompressed bottom-up files back into top-down pixels.
ByteImage DecodeBmp(const std::vector<unsigned char>& bytes);

} // namespace artgen
