#include "EditNumber.h"
#include "FormPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TNumberCase {
    const char* Text;
    int32_t Expected;
};

void PrintTo(const TNumberCase& number, std::ostream* out) {
    *out << '"' << number.Text << "\" gives " << number.Expected;
}

class EditTextToIntTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(EditTextToIntTest, ReadsTheLeadingNumber) {
    EXPECT_EQ(EditTextToInt(GetParam().Text), GetParam().Expected) << '"' << GetParam().Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTextToIntTest,
    ::testing::Values(TNumberCase{"", 0}, TNumberCase{"abc", 0}, TNumberCase{"a12", 0},
                      TNumberCase{"-", 0}, TNumberCase{"+", 0}, TNumberCase{"   ", 0},
                      TNumberCase{"- 3", 0}, TNumberCase{"7", 7}, TNumberCase{"25", 25},
                      TNumberCase{"0", 0}, TNumberCase{"007", 7}, TNumberCase{"12abc", 12},
                      TNumberCase{"3 4", 3}, TNumberCase{"4.9", 4}, TNumberCase{"  -3", -3},
                      TNumberCase{"\t\n+5x", 5}, TNumberCase{"-0", 0},
                      TNumberCase{"2147483647", 2147483647}, TNumberCase{"-2147483648", INT32_MIN},
                      // Beyond 32 bits: saturated, never wrapped.
                      TNumberCase{"2147483648", INT32_MAX}, TNumberCase{"-2147483649", INT32_MIN},
                      TNumberCase{"99999999999999999999999999", INT32_MAX},
                      TNumberCase{"-99999999999999999999999999x", INT32_MIN}));

std::vector<uint8_t> Framed(const std::string& className, const std::vector<uint8_t>& stream,
                            uint32_t declaredCount) {
    std::vector<uint8_t> data;
    data.push_back(uint8_t(className.size()));
    for (char c : className) {
        data.push_back(uint8_t(c));
    }
    for (int shift = 0; shift < 32; shift += 8) {
        data.push_back(uint8_t(declaredCount >> shift));
    }
    for (uint8_t byte : stream) {
        data.push_back(byte);
    }
    return data;
}

TEST(UnframeFormPictureTest, GivesClassNameAndStream) {
    const std::vector<uint8_t> stream{0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    const auto data = Framed("TJPEGImage", stream, uint32_t(stream.size()));
    const auto picture = UnframeFormPicture(data);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->ClassName, "TJPEGImage");
    EXPECT_EQ(std::vector<uint8_t>(picture->Stream.begin(), picture->Stream.end()), stream);
}

TEST(UnframeFormPictureTest, RefusesDataShorterThanItsFraming) {
    const std::vector<uint8_t> stream{1, 2, 3};
    EXPECT_FALSE(UnframeFormPicture(Framed("TJPEGImage", stream, 4)));
    EXPECT_FALSE(UnframeFormPicture(Framed("TJPEGImage", stream, 0xFFFFFFFFu)));
    auto truncated = Framed("TJPEGImage", {}, 0);
    truncated.resize(5); // the name is cut short
    EXPECT_FALSE(UnframeFormPicture(truncated));
    EXPECT_FALSE(UnframeFormPicture({}));
}

} // namespace
