#pragma once
// Small stills of the scene: the preview picture with the saver's name lettered
// on it, and the Setup dialog's thumbnail.
#include "Image.h"

#include <string>
#include <vector>

namespace artgen {

inline constexpr int kPreviewWidth = 154;
inline constexpr int kPreviewHeight = 116;
inline constexpr int kThumbnailWidth = 91;
inline constexpr int kThumbnailHeight = 68;

// 256-colour miniature of the composed scene with "Ostrelle" on it.
IndexedImage MakePreview(const ByteImage& scene, const std::string& fontFile);
// JPEG bytes of a 91 x 68 view, at the quality whose size is nearest `targetBytes`.
std::vector<unsigned char> MakeThumbnail(const ByteImage& scene, std::size_t targetBytes);

} // namespace artgen
