#pragma once
// The program's embedded resources, looked up by name and type without regard to case.
// They are linked into the executable at build time from assets/ (see CMakeLists.txt here).
//
// Types and names in use:
//   "FORMPICTURE"  "TForm1.Image_ground", "TForm1.Image_sea", "TForm1.Image_stone",
//                  "TForm1.Image_bird", "TForm1.Image_birdsmall", "TForm2.Image1"
//                  (each framed as a form stores a picture: the graphic class name as a
//                  length-prefixed string, a 4-byte little-endian byte count, the stream)
//   "BITMAP"       "PREV_BITMAP" (a DIB: info header, palette, pixels; no file header)
//   "WAVE"         "SoundName"
//   "ICON"         "MAINICON"
//   "VERSION"      "1"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

std::optional<std::span<const uint8_t>> FindResourceData(std::string_view name,
                                                         std::string_view type);

// Lets the system take back the memory pages that hold nothing but bytes of this resource
// (found with FindResourceData), for a picture already drawn into its surface: they stay in
// the program's file, and are read from it again should the bytes be needed once more. The
// bytes themselves are unchanged; bytes that are no resource's are left alone.
void ReleaseResourcePages(std::span<const uint8_t> data);
