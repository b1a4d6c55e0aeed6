#pragma once
// One picture of every asset as stored, read back from the files, with the
// composed scene, for looking the art over by eye.
#include <filesystem>

namespace artgen {

void WriteContactSheet(const std::filesystem::path& assets, const std::filesystem::path& fontFile,
                       const std::filesystem::path& output);

} // namespace artgen
