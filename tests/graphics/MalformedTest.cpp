// Every file in malformed/ must make its reader raise EInvalidGraphic: never crash, never
// read outside the data, never allocate what a lying header claims. The extension names
// the reader: .bmp bitmap file, .dib packed DIB, .jpg JPEG stream, .form form framing.

#include "vcl/core/SysUtils.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> MalformedFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(OSTRELLE_MALFORMED_DIR))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> ReadFile(const std::string& name) {
    std::ifstream file(fs::path(OSTRELLE_MALFORMED_DIR) / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// Reads the data the way its extension says, decoding all the way to pixels.
void ReadAsNamed(const std::string& name, const std::vector<uint8_t>& data) {
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".bmp") {
        TBitmap().LoadFromStream(data);
    } else if (extension == ".dib") {
        TBitmap().LoadFromDib(data);
    } else if (extension == ".jpg") {
        TJPEGImage jpeg;
        jpeg.LoadFromStream(data);
        jpeg.DIBNeeded();
    } else if (extension == ".form") {
        TPicture picture;
        picture.LoadFromFormData(data);
        if (picture.Graphic()) picture.Graphic()->Image();
    } else {
        FAIL() << "unknown kind of input: " << name;
    }
}

class MalformedPicture : public testing::TestWithParam<std::string> {};

TEST_P(MalformedPicture, RaisesInvalidGraphic) {
    const std::vector<uint8_t> data = ReadFile(GetParam());
    EXPECT_THROW(ReadAsNamed(GetParam(), data), EInvalidGraphic);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedPicture, testing::ValuesIn(MalformedFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(MalformedPictures, FolderCoversEveryReader) {
    int kinds[4] = {};
    for (const std::string& name : MalformedFiles()) {
        const std::string extension = fs::path(name).extension().string();
        kinds[0] += extension == ".bmp";
        kinds[1] += extension == ".dib";
        kinds[2] += extension == ".jpg";
        kinds[3] += extension == ".form";
    }
    for (int count : kinds) EXPECT_GE(count, 3);
}

} // namespace
