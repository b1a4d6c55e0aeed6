/*
 * Moves whole files between disk and byte vectors, and packs or unpacks little-endian fields in
 * such vectors. Writers append at the end, while readers take an absolute offset; file errors
 * surface as std::runtime_error.
 */
#pragma once
// Whole-file reads and writes, creating parent folders as needed.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace artgen {

inline void WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    // A bare file name has an empty parent path, for which there is no folder to create.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both the
    // open and the write call.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::vector<unsigned char> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian field writers for the RIFF, BMP and ICO formats.
inline void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
// Low half first: 0x12345678 is stored as 78 56 34 12.
inline void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// The array type admits four-character literals only; the terminating zero is not written.
inline void PutTag(std::vector<unsigned char>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}
// at() makes a read past the end throw std::out_of_range, and Get32 inherits this.
inline std::uint32_t Get16(const std::vector<unsigned char>& in, std::size_t at) {
    return static_cast<std::uint32_t>(in.at(at) | (in.at(at + 1) << 8));
}
inline std::uint32_t Get32(const std::vector<unsigned char>& in, std::size_t at) {
    return Get16(in, at) | (Get16(in, at + 2) << 16);
}

} // namespace artgen
