/*
 * Reads the finished assets back from disk and lays them out on one labelled PNG. Two columns
 * share a running y: the pictures placed in a section give their bottom edges, and the next
 * section starts below them. Sprites are shown both raw and with their key colour removed, over a
 * checker or a piece of sky. The sheet is allocated taller than needed and cropped to the final y
 * when written.
 */
#include "ContactSheet.h"

#include "BmpFile.h"
#include "FileIo.h"
#include "Geometry.h"
#include "IcoFile.h"
#include "JpegFile.h"
#include "PngFile.h"
#include "Scene.h"
#include "Text.h"

#include <string>

namespace artgen {
namespace {

using namespace geometry;

constexpr int kMargin = 16;
constexpr int kColumnB = 832;
constexpr int kLabelHeight = 20;
const Rgb8 kBackground{30, 30, 34};

class Sheet {
public:
    Sheet(int width, int height, std::filesystem::path font)
        : image_(width, height, kBackground), font_(std::move(font)) {}

    // The text mask serves as blend weight between the existing pixel and a light grey, mixed in
    // linear light. Text reaching past the sheet's edge is clipped pixel by pixel.
    void Label(int x, int y, const std::string& text) {
        const Grid<double> mask = RenderText(font_.string(), text, 13, 0);
        for (int my = 0; my < mask.Height(); ++my)
            for (int mx = 0; mx < mask.Width(); ++mx)
                if (image_.Contains(x + mx, y + my)) {
                    Rgb8& p = image_.At(x + mx, y + my);
                    const double a = mask.At(mx, my);
                    p = ToSrgb8(Mix(ToLinear(p), FromSrgb8(225, 225, 230), a));
                }
    }
    // Pastes with a label above; returns the bottom edge.
    int Put(int x, int y, const ByteImage& picture, const std::string& label) {
        Label(x, y, label);
        Paste(image_, picture, x, y + kLabelHeight);
        return y + kLabelHeight + picture.Height();
    }
    ByteImage& Image() { return image_; }

private:
    ByteImage image_;
    std::filesystem::path font_;
};

ByteImage Checker(int width, int height) {
    ByteImage c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.At(x, y) = ((x / 8 + y / 8) % 2) ? Rgb8{200, 60, 200} : Rgb8{140, 40, 140};
    return c;
}

// Copies the sprite from the top left corner, leaving out pixels that match the key exactly. There
// is no bounds check here, so the sprite must not be larger than the background.
ByteImage Keyed(const ByteImage& background, const ByteImage& sprite, Rgb8 key) {
    ByteImage out = background;
    for (int y = 0; y < sprite.Height(); ++y)
        for (int x = 0; x < sprite.Width(); ++x)
            if (!(sprite.At(x, y) == key)) out.At(x, y) = sprite.At(x, y);
    return out;
}

ByteImage Half(const ByteImage& image, int divisor) {
    return ToBytes(Downsample(ToFloat(image), image.Width() / divisor, image.Height() / divisor));
}

// All 40 frames of a strip: one row per group, one column per phase.
ByteImage GullGrid(const ByteImage& strip, int frameHeight, int factor, const ByteImage* sky) {
    // Each cell is an enlarged frame plus a 6 pixel gap: a 30 x 11 frame at 3x gives 96 x 39, so
    // the grid is 768 x 195.
    const int w = strip.Width(), gap = 6;
    ByteImage grid((w * factor + gap) * 8, (frameHeight * factor + gap) * 5, kBackground);
    for (int group = 0; group < 5; ++group)
        for (int phase = 0; phase < 8; ++phase) {
            // Frames are stacked vertically, group by group: group 2, phase 3 is frame 19, which
            // in the 11-row strip starts at row 209.
            ByteImage frame = Crop(strip, 0, (group * 8 + phase) * frameHeight, w, frameHeight);
            if (sky) {
                // Each frame gets its own patch of sky. The furthest one starts at x = 150 + 420 +
                // 52 = 622, y = 350, so a 30 x 11 frame still fits in the 800 x 385 sky.
                const ByteImage background =
                    Crop(*sky, 150 + phase * 60 + group * 13, 250 + group * 25, w, frameHeight);
                // The strip's first pixel supplies the key colour, so that corner must stay
                // background.
                ByteImage keyed = Keyed(background, frame, strip.At(0, 0));
                frame = keyed;
            }
            Paste(grid, Enlarge(frame, factor), phase * (w * factor + gap),
                  group * (frameHeight * factor + gap));
        }
    return grid;
}

} // namespace

void WriteContactSheet(const std::filesystem::path& assets, const std::filesystem::path& fontFile,
                       const std::filesystem::path& output) {
    const ByteImage ground = DecodeJpeg(ReadFile(assets / "scene/ground.jpg"));
    const ByteImage sea = DecodeJpeg(ReadFile(assets / "scene/sea.jpg"));
    const ByteImage rocks = DecodeBmp(ReadFile(assets / "scene/stone.bmp"));
    const ByteImage big = DecodeBmp(ReadFile(assets / "scene/bird.bmp"));
    const ByteImage small = DecodeBmp(ReadFile(assets / "scene/birdsmall.bmp"));
    const ByteImage thumbnail = DecodeJpeg(ReadFile(assets / "setup/thumbnail.jpg"));
    std::vector<unsigned char> dib = ReadFile(assets / "preview/prev_bitmap.dib");
    // The preview is stored without a file header, so one is put in front for DecodeBmp. The
    // offset counts 14 + 40 header bytes and 1024 bytes for a palette of 256 four-byte entries.
    std::vector<unsigned char> bmp = {'B', 'M'};
    Put32(bmp, static_cast<std::uint32_t>(dib.size() + 14));
    Put32(bmp, 0);
    Put32(bmp, 14 + 40 + 1024);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    const ByteImage preview = DecodeBmp(bmp);
    std::vector<std::uint8_t> clear;
    ByteImage icon = DecodeIco4(ReadFile(assets / "icon/mainicon.ico"), clear);
    // Pixels flagged in the mask take the sheet's colour, so they vanish once the icon is pasted.
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x)
            if (clear[static_cast<std::size_t>(y * icon.Width() + x)]) icon.At(x, y) = kBackground;

    const ByteImage scene = ComposeScene(ground, sea, rocks, big, small, 0, StillGulls());

    Sheet sheet(kColumnB + 800 + kMargin, 1700, fontFile);
    int y = kMargin;
    int bottomA =
        sheet.Put(kMargin, y, scene, "Composed scene: sea frame 0, sky rows 0-384, rocks, gulls");
    int bottomB = sheet.Put(kColumnB, y, Half(ground, 2), "ground.jpg as stored (half size)");
    bottomB = sheet.Put(kColumnB, bottomB + 12, Checker(800, 177),
                        "stone.bmp over a checker (transparent colour shows it)");
    {
        // The plain checker was placed first for its label and position; the keyed rocks now cover
        // it, starting 177 rows above its bottom edge.
        ByteImage overChecker = Keyed(Checker(800, 177), rocks, rocks.At(0, 0));
        Paste(sheet.Image(), overChecker, kColumnB, bottomB - 177);
    }
    const int smallsY = bottomB + 12;
    sheet.Put(kColumnB, smallsY, Enlarge(preview, 2), "prev_bitmap.dib (2x)");
    sheet.Put(kColumnB + 330, smallsY, Enlarge(thumbnail, 3), "thumbnail.jpg (3x)");
    sheet.Put(kColumnB + 630, smallsY, Enlarge(icon, 4), "mainicon.ico (4x)");
    // The bottoms of the three small pictures are not collected, so a fixed 232 rows stand in for
    // their height. Raise it if one of them grows taller.
    y = std::max(bottomA, smallsY + kLabelHeight + 232) + 16;

    // Sea frames at quarter size, eight to a row.
    sheet.Label(kMargin, y, "sea.jpg: all 32 frames, quarter size, left to right and down");
    y += kLabelHeight;
    for (int f = 0; f < kSeaFrames; ++f) {
        const ByteImage frame = Crop(sea, 0, f * kSeaFrameHeight, kScreenWidth, kSeaFrameHeight);
        // A quarter-size frame is 200 x 41, so steps of 204 and 45 leave 4 pixel gaps. Frame 13
        // lands in column 5, row 1.
        Paste(sheet.Image(), Half(frame, 4), kMargin + (f % 8) * 204, y + (f / 8) * 45);
    }
    // 32 frames at eight to a row fill four rows.
    y += 4 * 45 + 12;

    const ByteImage skyForGulls = Crop(ground, 0, 0, 800, 385);
    bottomA = sheet.Put(kMargin, y, GullGrid(big, kBigGullHeight, 3, nullptr),
                        "bird.bmp (3x): rows are groups 0-4, columns phases 0-7");
    bottomB = sheet.Put(kColumnB, y, GullGrid(big, kBigGullHeight, 3, &skyForGulls),
                        "bird.bmp on the sky (3x)");
    y = std::max(bottomA, bottomB) + 12;
    bottomA =
        sheet.Put(kMargin, y, GullGrid(small, kSmallGullHeight, 4, nullptr), "birdsmall.bmp (4x)");
    bottomB = sheet.Put(kColumnB, y, GullGrid(small, kSmallGullHeight, 4, &skyForGulls),
                        "birdsmall.bmp on the sky (4x)");
    y = std::max(bottomA, bottomB) + kMargin;

    WritePng(output, Crop(sheet.Image(), 0, 0, sheet.Image().Width(), y));
}

} // namespace artgen
