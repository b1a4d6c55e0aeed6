// The embedded resources: found by name and type in any letter case, framed as the form
// loader expects, and each of the size and kind its users rely on.

#include "resources/Resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TBytes = std::span<const uint8_t>;

// Builds the value byte by byte, lowest first, so neither host order nor alignment matters: 28 00
// 00 00 in hex gives 40. The casts come before the shifts because a top byte of 0x80 or more would
// not fit a signed int. The span does not check its index, so callers must first make sure that
// four bytes are there.
uint32_t ReadLe32(TBytes bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}
uint16_t ReadLe16(TBytes bytes, size_t at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
// The size is compared first, so data too short for the text gives false instead of a read past
// its end.
bool HasText(TBytes bytes, size_t at, const char* text) {
    const size_t length = std::strlen(text);
    return bytes.size() >= at + length && std::memcmp(bytes.data() + at, text, length) == 0;
}

// A missing resource is recorded as a failure but does not stop the test; the empty span then has
// to be caught by the caller's own size check before it indexes.
TBytes Required(std::string_view name, std::string_view type) {
    const auto found = FindResourceData(name, type);
    if (!found) {
        ADD_FAILURE() << "resource " << type << " " << name << " is missing";
        return {};
    }
    return *found;
}

struct TLookupCase {
    const char* Name;
    const char* Type;
};

// GoogleTest finds this by the argument's type and shows it for the parameter in place of raw
// bytes.
void PrintTo(const TLookupCase& c, std::ostream* out) { *out << c.Type << " " << c.Name; }

class ResourceLookup : public testing::TestWithParam<TLookupCase> {};

TEST_P(ResourceLookup, FindsEveryResourceWhateverTheCase) {
    const auto found = FindResourceData(GetParam().Name, GetParam().Type);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(found->empty());
}

INSTANTIATE_TEST_SUITE_P(
    AllResources, ResourceLookup,
    testing::Values(TLookupCase{"TForm1.Image_ground", "FORMPICTURE"},
                    TLookupCase{"tform1.image_sea", "formpicture"},
                    TLookupCase{"TFORM1.IMAGE_STONE", "FormPicture"},
                    TLookupCase{"TForm1.Image_bird", "FORMPICTURE"},
                    TLookupCase{"TForm1.Image_BirdSmall", "FORMPICTURE"},
                    TLookupCase{"TForm2.Image1", "formPICTURE"},
                    TLookupCase{"PREV_BITMAP", "BITMAP"}, TLookupCase{"prev_bitmap", "bitmap"},
                    TLookupCase{"SoundName", "WAVE"}, TLookupCase{"SOUNDNAME", "wave"},
                    TLookupCase{"MainIcon", "Icon"}, TLookupCase{"1", "version"}));

// Each miss is one step from a hit: the right name under another type, a name one letter short or
// long, an empty name, one without its form prefix. The last literal is split because a hex escape
// takes in every hex digit after it, and the B of BITMAP is one.
TEST(ResourceLookupMisses, NameAndTypeMustBothMatchWhole) {
    EXPECT_FALSE(FindResourceData("PREV_BITMAP", "WAVE"));
    EXPECT_FALSE(FindResourceData("SoundName", "BITMAP"));
    EXPECT_FALSE(FindResourceData("PREV_BITMA", "BITMAP"));
    EXPECT_FALSE(FindResourceData("PREV_BITMAPS", "BITMAP"));
    EXPECT_FALSE(FindResourceData("", "BITMAP"));
    EXPECT_FALSE(FindResourceData("Image_sea", "FORMPICTURE"));
    // Only ASCII letters fold: a byte that is no letter must match exactly.
    EXPECT_FALSE(FindResourceData("PREV\xDF"
                                  "BITMAP",
                                  "BITMAP"));
}

// A form picture: class name as a length-prefixed string, a 4-byte byte count, the stream.
struct TFormPictureCase {
    const char* Name;
    // Both the expected prefix of the data and the choice of the stream checks.
    const char* ClassName;
};

void PrintTo(const TFormPictureCase& c, std::ostream* out) { *out << c.Name; }

class FormPicture : public testing::TestWithParam<TFormPictureCase> {
protected:
    // The stream inside the framing, after checking the framing itself.
    TBytes Stream() {
        const TBytes data = Required(GetParam().Name, "FORMPICTURE");
        const size_t classLength = std::strlen(GetParam().ClassName);
        // One length byte, the class name and four count bytes must fit before anything is
        // indexed: 12 bytes for TBitmap, 15 for TJPEGImage.
        if (data.size() < 1 + classLength + 4) {
            ADD_FAILURE() << "too short for its framing: " << data.size();
            return {};
        }
        EXPECT_EQ(data[0], classLength);
        EXPECT_TRUE(HasText(data, 1, GetParam().ClassName));
        // For TBitmap the count sits at offset 8 and the stream starts at 12. The count must cover
        // exactly the rest of the data, with nothing left over.
        const uint32_t count = ReadLe32(data, 1 + classLength);
        EXPECT_EQ(count, data.size() - 1 - classLength - 4);
        return data.subspan(1 + classLength + 4);
    }
};

TEST_P(FormPicture, HoldsAStreamOfItsClass) {
    const TBytes stream = Stream();
    // Also stops the test when the framing was too short and the stream came back empty, so the
    // indexes below stay in range.
    ASSERT_GE(stream.size(), 64u);
    // Made a std::string so that the text is compared and not the pointers.
    if (std::string(GetParam().ClassName) == "TJPEGImage") {
        EXPECT_EQ(stream[0], 0xFF); // start of image
        EXPECT_EQ(stream[1], 0xD8);
        EXPECT_EQ(stream[2], 0xFF);
        // Checked at the very end of the stream, so padding after the image would fail.
        EXPECT_EQ(stream[stream.size() - 2], 0xFF); // end of image
        EXPECT_EQ(stream[stream.size() - 1], 0xD9);
    } else {
        // Unlike the preview bitmap, this stream keeps its file header, whose size field at offset
        // 2 counts the whole file.
        EXPECT_TRUE(HasText(stream, 0, "BM"));
        EXPECT_EQ(ReadLe32(stream, 2), stream.size()); // the file header's own size field
    }
}

INSTANTIATE_TEST_SUITE_P(AllPictures, FormPicture,
                         testing::Values(TFormPictureCase{"TForm1.Image_ground", "TJPEGImage"},
                                         TFormPictureCase{"TForm1.Image_sea", "TJPEGImage"},
                                         TFormPictureCase{"TForm1.Image_stone", "TBitmap"},
                                         TFormPictureCase{"TForm1.Image_bird", "TBitmap"},
                                         TFormPictureCase{"TForm1.Image_birdsmall", "TBitmap"},
                                         TFormPictureCase{"TForm2.Image1", "TJPEGImage"}));

TEST(PreviewBitmap, IsThe154By116EightBitDib) {
    const TBytes dib = Required("PREV_BITMAP", "BITMAP");
    // Rows are padded to a multiple of four bytes, so 154 pixels take 156 and 116 rows take
    // 18,096; the palette is 256 entries of four bytes. Being fatal, this check also covers the
    // fixed offsets read below.
    ASSERT_EQ(dib.size(), 19160u);       // header 40 + palette 1,024 + pixels 18,096
    EXPECT_EQ(ReadLe32(dib, 0), 40u);    // info header size: no file header before it
    EXPECT_EQ(ReadLe32(dib, 4), 154u);   // width
    EXPECT_EQ(ReadLe32(dib, 8), 116u);   // height, positive: bottom-up
    EXPECT_EQ(ReadLe16(dib, 12), 1u);    // planes
    EXPECT_EQ(ReadLe16(dib, 14), 8u);    // bits per pixel
    EXPECT_EQ(ReadLe32(dib, 16), 0u);    // BI_RGB
    EXPECT_EQ(ReadLe32(dib, 24), 2834u); // pixels per metre, x
    EXPECT_EQ(ReadLe32(dib, 28), 2834u); // pixels per metre, y
}

TEST(SoundResource, IsARiffWaveOfItsStatedSize) {
    const TBytes wave = Required("SoundName", "WAVE");
    ASSERT_GE(wave.size(), 12u);
    EXPECT_TRUE(HasText(wave, 0, "RIFF"));
    EXPECT_TRUE(HasText(wave, 8, "WAVE"));
    // The RIFF size leaves out the tag and the size field itself, eight bytes together: 149,302 is
    // stored for 149,310 in all.
    EXPECT_EQ(ReadLe32(wave, 4) + 8u, wave.size());
    EXPECT_EQ(wave.size(), 149310u);
}

TEST(IconResource, IsAnIconWithA32By32SixteenColourImage) {
    const TBytes icon = Required("MAINICON", "ICON");
    // The six-byte directory header and one 16-byte entry, which starts at offset 6 and opens with
    // the width, height and colour bytes read below.
    ASSERT_GE(icon.size(), 6u + 16u);
    EXPECT_EQ(ReadLe16(icon, 0), 0u); // reserved
    EXPECT_EQ(ReadLe16(icon, 2), 1u); // type: icon
    ASSERT_GE(ReadLe16(icon, 4), 1u); // images
    EXPECT_EQ(icon[6], 32);           // first image: width
    EXPECT_EQ(icon[7], 32);           // height
    EXPECT_EQ(icon[8], 16);           // colours
}

TEST(VersionResource, NamesTheVersionsAndTheProduct) {
    const TBytes block = Required("1", "VERSION");
    // Built from the block's full length, so a zero byte inside would not cut the text short.
    const std::string text(block.begin(), block.end());
    EXPECT_NE(text.find("FileVersion=1.2.0.20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ProductVersion=1.2.0.20\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ProductVersionText=1.2.020\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FileDescription=Ostrelle Screensaver \n"), std::string::npos) << text;
    EXPECT_NE(text.find("InternalName=Ostrelle\n"), std::string::npos) << text;
}

// Whether the page holding this byte is mapped in now (the "present" bit of the process's
// own page map); nullopt where the map cannot be read.
std::optional<bool> PagePresent(const void* at) {
    std::FILE* map = std::fopen("/proc/self/pagemap", "rb");
    if (!map) return std::nullopt;
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    uint64_t entry = 0;
    const bool read =
        std::fseek(map, long(reinterpret_cast<uintptr_t>(at) / page * 8), SEEK_SET) == 0 &&
        std::fread(&entry, sizeof entry, 1, map) == 1;
    std::fclose(map);
    if (!read) return std::nullopt;
    return (entry >> 63) != 0;
}

// A picture drawn into its surface lets its pages go; reading it again gives the same bytes,
// and memory that is no resource is never touched.
TEST(ResourcePages, ReleasedPagesComeBackUnchangedAndOtherMemoryIsLeftAlone) {
    const TBytes sea = Required("TForm1.Image_sea", "FORMPICTURE");
    ASSERT_GT(sea.size(), 1u << 20);
    const std::vector<uint8_t> before(sea.begin(), sea.end());
    const uint8_t* middle = sea.data() + sea.size() / 2;
    ReleaseResourcePages(sea);
    if (const auto present = PagePresent(middle)) {
        EXPECT_FALSE(*present);
    }
    EXPECT_TRUE(std::equal(sea.begin(), sea.end(), before.begin()));
    if (const auto present = PagePresent(middle)) {
        EXPECT_TRUE(*present);
    }

    std::vector<uint8_t> other(size_t(1) << 20, 0x5A);
    ReleaseResourcePages(other);
    EXPECT_TRUE(std::ranges::all_of(other, [](uint8_t byte) { return byte == 0x5A; }));
    ReleaseResourcePages({}); // nothing at all
}

} // namespace
