#pragma once
// Baseline JFIF JPEG in and out through libjpeg.
#include "Image.h"

#include <string>
#include <vector>

namespace artgen {

enum class ChromaSampling { Full444, Half420 };

std::vector<unsigned char> EncodeJpeg(const ByteImage& image, int quality, ChromaSampling sampling);
ByteImage DecodeJpeg(const std::vector<unsigned char>& bytes);

} // namespace artgen
