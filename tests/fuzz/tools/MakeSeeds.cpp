// Writes the fuzz seed corpora: tiny valid inputs of every kind the parsers meet.
//
//   fuzz_make_seeds <corpus folder> [sound file]
//
// The sound file is a WAVE file holding MPEG audio (assets/sound/sea.wav) or a raw MPEG
// audio stream; a few of its frames become the MPEG seeds. Without it only PCM seeds are
// written for the sound.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

// Low byte first, as BMP and WAVE store numbers: 0x1234 becomes 34 12. Bits above the sixteenth
// are dropped.
void Put16(TBytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(TBytes& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutText(TBytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}
// Reads what Put32 writes. There is no range check: the caller must know that four bytes exist
// from the given offset.
uint32_t Get32(const TBytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

void Write(const fs::path& path, const TBytes& bytes) {
    // Binary mode keeps line ends as given, which the LF and CRLF registry seeds depend on; an
    // existing file is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::cout << path.string() << " (" << bytes.size() << " bytes)\n";
}
void Write(const fs::path& path, std::string_view text) {
    Write(path, TBytes(text.begin(), text.end()));
}

// ---- registry files ----

void RegistrySeeds(const fs::path& folder) {
    const std::string key = "[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]";
    const std::string values = "\"NumSeaGull\"=dword:00000007\n\"GammaCycle\"=dword:00000000\n"
                               "\"SetGamma\"=dword:00000032\n\"ColorClock\"=dword:000080ff\n"
                               "\"ShowClock\"=dword:00000001\n\"PlaySound\"=dword:00000001\n";
    Write(folder / "user.reg", "REGEDIT4\n\n" + key + "\n" + values);

    std::string crlf = "REGEDIT4\r\n\r\n" + key + "\r\n";
    // Each line feed grows into two characters and the rest are copied, so this seed differs from
    // the first in its line ends only.
    for (const char c : values) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(folder / "user-crlf.reg", crlf);

    // Gathers the rarer forms in one file: escaped quotes, hex data continued on a second line,
    // typed hex, a key in lower case, one value name given twice in different case, and no line
    // end at the close.
    Write(folder / "mixed.reg", "REGEDIT4\n; written by hand\n\n"
                                "[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow]\n@=\"default\"\n"
                                "\"Text\"=\"a \\\"quoted\\\" \\\\ text\"\n"
                                "\"Blob\"=hex:01,02,ff,\\\n  10,20\n"
                                "\"Expand\"=hex(2):25,00\n"
                                "\"Odd\"=hex(4):07\n\n"
                                "[hkey_current_user\\software\\brenlow\\ostrelle\\setup]\n"
                                "\"numseagull\"=dword:0000000A\n  ; a comment among values\n"
                                "\"NumSeaGull\"=dword:FFFFFFFF\n"
                                "\"ColorClock\"=dword:8000000f");
    // The syntax is sound but the settings are not: one is text and the other has five bytes, more
    // than the four a number may have.
    Write(folder / "damaged.reg",
          "REGEDIT4\n\n" + key + "\n\"NumSeaGull\"=\"7\"\n\"GammaCycle\"=hex:01,00,00,00,00\n");
    // With no key at all, the fuzz entry has to create the settings key itself.
    Write(folder / "empty.reg", "REGEDIT4\n");
}

// ---- bitmaps ----

// A bitmap file or a packed DIB; pixels given top row first as blue, green, red (24 bits)
// or palette indexes (8 bits).
TBytes Bitmap(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
              const TBytes& topDownPixels, bool topDown, bool fileHeader, uint32_t infoSize = 40) {
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes for 9
    // bytes of pixels.
    const size_t rowBytes = (size_t(width) * bits + 31) / 32 * 4;
    const size_t pixelBytes = size_t(width) * bits / 8;
    TBytes info;
    Put32(info, infoSize);
    Put32(info, uint32_t(width));
    // A negative height marks rows stored from the top down.
    Put32(info, uint32_t(topDown ? -height : height));
    Put16(info, 1);
    Put16(info, bits);
    Put32(info, 0); // BI_RGB
    Put32(info, uint32_t(rowBytes * size_t(height)));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, uint32_t(palette.size()));
    Put32(info, 0);
    // Fills a longer header with zeros: 108 bytes are the 40 written above and 68 more. A size
    // below 40 would cut off fields, and the palette has to follow the full header.
    info.resize(infoSize, 0);
    for (const uint32_t c : palette) Put32(info, c); // 0x00RRGGBB as blue, green, red, 0
    TBytes rows;
    for (int32_t i = 0; i < height; ++i) {
        // Bottom-up files begin with the last row, so with a height of 2 the first pass takes row
        // 1.
        const int32_t y = topDown ? i : height - 1 - i;
        const auto* row = topDownPixels.data() + size_t(y) * pixelBytes;
        rows.insert(rows.end(), row, row + pixelBytes);
        rows.resize(rows.size() + rowBytes - pixelBytes, 0);
    }
    TBytes out;
    if (fileHeader) {
        PutText(out, "BM");
        // The file header is 14 bytes long. For the 2x2 picture with 17 colours the header and
        // palette take 108 bytes and the rows 8, so the file size is 130 and the pixels start at
        // 122.
        Put32(out, uint32_t(14 + info.size() + rows.size()));
        Put32(out, 0);
        Put32(out, uint32_t(14 + info.size()));
    }
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

// Seventeen greys, far fewer than 8 bits can index. Entry 0 is almost black and differs from the
// true black of entry 1; the last is 16 x 15 = 240 in each channel.
std::vector<uint32_t> RockPalette() {
    std::vector<uint32_t> palette = {0x010101, 0x000000};
    for (uint32_t i = 2; i < 17; ++i) palette.push_back(i * 0x0F0F0F);
    return palette;
}

TBytes Bitmap8x2x2(bool fileHeader) {
    // Index 16 is the last one the palette has, so the seed touches its upper edge.
    return Bitmap(2, 2, 8, RockPalette(), {0, 1, 16, 5}, false, fileHeader);
}
TBytes Bitmap24x1x1() { return Bitmap(1, 1, 24, {}, {255, 13, 45}, false, true); }

// Files with and without the file header share a folder, because the fuzz entry gives each input
// to both readers.
void BitmapSeeds(const fs::path& folder) {
    Write(folder / "2x2-8bit.bmp", Bitmap8x2x2(true));
    Write(folder / "1x1-24bit.bmp", Bitmap24x1x1());
    // Nine bytes of pixels per row leave three of padding, in a file stored from the top down.
    Write(folder / "3x2-24bit-topdown.bmp",
          Bitmap(3, 2, 24, {}, {10, 255, 39, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                 true, true));
    Write(folder / "1x1-24bit-v4header.bmp", Bitmap(1, 1, 24, {}, {1, 2, 3}, false, true, 108));
    Write(folder / "2x2-8bit.dib", Bitmap8x2x2(false));
    Write(folder / "3x1-8bit-4colours.dib",
          Bitmap(3, 1, 8, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0, 2, 3}, false, false));
}

// ---- JPEG ----

struct TJpegOptions {
    int Width = 8;
    int Height = 8;
    bool Gray = false;
    bool Progressive = false;
    bool Optimize = false;
    // Counted in coded blocks of the image (MCUs); zero writes no restart markers.
    unsigned RestartInterval = 0;
    int Quality = 75;
};

TBytes Jpeg(const TJpegOptions& o) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard handler ends the process on an error, so the calls below need no result checks.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from null and zero makes the library allocate the buffer itself; it belongs to the
    // caller afterwards.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(o.Width);
    info.image_height = JDIMENSION(o.Height);
    info.input_components = o.Gray ? 1 : 3;
    info.in_color_space = o.Gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space set above and overwrite other settings, so
    // quality, progression and the rest must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, o.Quality, TRUE);
    if (o.Progressive) jpeg_simple_progression(&info);
    info.optimize_coding = o.Optimize ? TRUE : FALSE;
    info.restart_interval = o.RestartInterval;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(o.Width) * size_t(info.input_components));
    // The library advances next_scanline with each row written, which is what ends the loop.
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((i * 37 + info.next_scanline * 91) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The pointer and size are final only once compression is finished. The bytes are copied
    // before the library's buffer is freed.
    TBytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

TBytes Jpeg8x8() { return Jpeg({}); }

void JpegSeeds(const fs::path& folder) {
    Write(folder / "8x8-baseline.jpg", Jpeg8x8());
    Write(folder / "16x8-progressive.jpg", Jpeg({.Width = 16, .Height = 8, .Progressive = true}));
    Write(folder / "8x8-gray.jpg", Jpeg({.Gray = true}));
    // 17x9 is one pixel past a multiple of eight both ways, so the edge blocks are partly filled,
    // and a restart follows every coded unit.
    Write(folder / "17x9-restart-optimized.jpg",
          Jpeg({.Width = 17, .Height = 9, .Optimize = true, .RestartInterval = 1, .Quality = 90}));
}

// ---- form pictures ----

TBytes FormData(std::string_view className, const TBytes& stream) {
    TBytes out;
    // The name's length has a single byte, so a class name may have at most 255 characters.
    // "TBitmap" with the 58-byte 1x1 file gives 1 + 7 + 4 + 58 = 70 bytes.
    out.push_back(uint8_t(className.size()));
    PutText(out, className);
    Put32(out, uint32_t(stream.size()));
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

void FormPictureSeeds(const fs::path& folder) {
    Write(folder / "bitmap-2x2-8bit.bin", FormData("TBitmap", Bitmap8x2x2(true)));
    Write(folder / "bitmap-1x1-24bit.bin", FormData("TBitmap", Bitmap24x1x1()));
    Write(folder / "jpeg-8x8.bin", FormData("TJPEGImage", Jpeg8x8()));
}

// ---- sound ----

TBytes Chunk(std::string_view tag, const TBytes& body) {
    TBytes out;
    PutText(out, tag);
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // Chunks start at even offsets. The padding byte is not counted in the size: a body of 9 bytes
    // states 9 and occupies 10.
    if (body.size() & 1) out.push_back(0);
    return out;
}

TBytes Riff(const std::vector<TBytes>& chunks) {
    TBytes body;
    PutText(body, "WAVE");
    for (const TBytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    TBytes out;
    PutText(out, "RIFF");
    // Counts everything after this field, the "WAVE" tag included, so it is eight less than the
    // file's length.
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

TBytes PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits) {
    TBytes f;
    Put16(f, 1);
    Put16(f, channels);
    Put32(f, rate);
    // Bytes per second, then bytes per frame: 22050 Hz in stereo at 16 bits gives 88200 and 4.
    Put32(f, rate * channels * bits / 8);
    Put16(f, uint16_t(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// Length is in bytes and includes the header; Samples counts one channel.
struct TMpegFrame {
    size_t Length = 0;
    uint32_t Rate = 0;
    uint16_t Channels = 0;
    uint32_t Samples = 0;
};

// The frame whose header starts at b[at], if it is one.
std::optional<TMpegFrame> MpegFrameAt(const TBytes& b, size_t at) {
    if (at + 4 > b.size()) return std::nullopt;
    // MPEG headers are big-endian, unlike the WAVE fields, so Get32 does not fit here.
    const uint32_t h =
        uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    if ((h & 0xFFE00000u) != 0xFFE00000u) return std::nullopt;
    const unsigned version = (h >> 19) & 3; // 0: 2.5, 2: 2, 3: 1
    const unsigned layer = (h >> 17) & 3;   // 1: III, 2: II, 3: I
    const unsigned rateIndex = (h >> 12) & 15;
    const unsigned srIndex = (h >> 10) & 3;
    const unsigned padding = (h >> 9) & 1;
    // Reserved values are refused, and so is bit rate index 0, the free format, whose length
    // cannot be worked out from the header. This also keeps the indexes within the tables below.
    if (version == 1 || layer == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3)
        return std::nullopt;
    static const unsigned v1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    // Outside MPEG 1, layers II and III share the second row.
    static const unsigned v2[2][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const unsigned rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const unsigned layerNumber = 4 - layer; // 1, 2 or 3
    const unsigned kbps =
        mpeg1 ? v1[layerNumber - 1][rateIndex] : v2[layerNumber == 1 ? 0 : 1][rateIndex];
    // The table holds the MPEG 1 rates; version 2 halves them and 2.5 quarters them, so 44100
    // becomes 22050 or 11025.
    const unsigned rate = rates[srIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    TMpegFrame f;
    f.Rate = rate;
    f.Channels = ((h >> 6) & 3) == 3 ? 1 : 2;
    if (layerNumber == 1) {
        f.Length = (12 * kbps * 1000 / rate + padding) * 4;
        f.Samples = 384;
    } else if (layerNumber == 2 || mpeg1) {
        // At 128 kbit/s and 44100 Hz this gives 417 bytes, or 418 with padding.
        f.Length = 144 * kbps * 1000 / rate + padding;
        f.Samples = 1152;
    } else {
        f.Length = 72 * kbps * 1000 / rate + padding;
        f.Samples = 576;
    }
    return f;
}

// The MPEG stream and, for a WAVE file, its format chunk.
struct TSoundSource {
    TBytes Stream;
    TBytes Format;
};

// Accepts a RIFF file or a bare stream. Format stays empty for a bare stream, which tells the
// caller to build one; no audio bytes at all give no result.
std::optional<TSoundSource> ReadSound(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const TBytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TSoundSource source;
    if (file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0) {
        for (size_t at = 12; at + 8 <= file.size();) {
            const uint32_t size = Get32(file, at + 4);
            const size_t body = at + 8;
            // A chunk that claims more than the file holds ends the walk, and what was found
            // before it is kept.
            if (body + size > file.size()) break;
            if (std::memcmp(&file[at], "fmt ", 4) == 0)
                source.Format.assign(file.begin() + long(body), file.begin() + long(body + size));
            if (std::memcmp(&file[at], "data", 4) == 0)
                source.Stream.assign(file.begin() + long(body), file.begin() + long(body + size));
            at = body + size + (size & 1);
        }
    } else {
        size_t start = 0;
        // Skips a leading ID3 tag: a 10-byte header, then a size of four 7-bit digits. Size bytes
        // 0, 0, 2, 1 mean 257, so the audio starts at 267.
        if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
            start = 10 + ((size_t(file[6]) << 21) | (size_t(file[7]) << 14) |
                          (size_t(file[8]) << 7) | file[9]);
        if (start < file.size()) source.Stream.assign(file.begin() + long(start), file.end());
    }
    if (source.Stream.empty()) return std::nullopt;
    return source;
}

// Frame offsets of a stream, stopping at the first byte that does not start a frame.
std::vector<std::pair<size_t, TMpegFrame>> Frames(const TBytes& stream) {
    std::vector<std::pair<size_t, TMpegFrame>> frames;
    for (size_t at = 0; auto f = MpegFrameAt(stream, at);) {
        // A zero length would never advance, and a frame cut off by the end of the stream is left
        // out.
        if (f->Length == 0 || at + f->Length > stream.size()) break;
        frames.emplace_back(at, *f);
        at += f->Length;
    }
    return frames;
}

TBytes MpegFormat(const TMpegFrame& f) {
    TBytes fmt;
    Put16(fmt, 0x55);
    Put16(fmt, f.Channels);
    Put32(fmt, f.Rate);
    // The average bytes per second: 417 bytes for 1152 samples at 44100 Hz give 15963.
    Put32(fmt, uint32_t(f.Length * f.Rate / f.Samples));
    Put16(fmt, 1);
    Put16(fmt, 0);
    // The number of bytes that follow this field: 2 + 4 + 2 + 2 + 2, which brings the format to 30
    // in all.
    Put16(fmt, 12);
    Put16(fmt, 1); // MPEG
    Put32(fmt, 2); // padding off
    Put16(fmt, uint16_t(f.Length));
    Put16(fmt, 1);    // frames per block
    Put16(fmt, 1393); // codec delay
    fmt.resize(30, 0);
    return fmt;
}

void SoundSeeds(const fs::path& folder, const std::optional<fs::path>& soundFile) {
    Write(folder / "pcm8-mono.wav",
          Riff({Chunk("fmt ", PcmFormat(1, 8000, 8)), Chunk("data", {0, 128, 255, 64})}));
    TBytes list;
    PutText(list, "INFOISFT");
    // The text and its closing zero make 3 bytes. The whole list is then 15 bytes long, and Chunk
    // adds the padding.
    Put32(list, 3);
    PutText(list, "ab");
    list.push_back(0);
    // Nine data bytes are two stereo frames of four bytes and one left over, so the reader meets
    // an incomplete frame.
    Write(folder / "pcm16-stereo-list.wav",
          Riff({Chunk("fmt ", PcmFormat(2, 22050, 16)), Chunk("LIST", list),
                Chunk("data", {1, 0, 255, 255, 0, 128, 255, 127, 9})}));
    if (!soundFile) return;
    const auto source = ReadSound(*soundFile);
    if (!source) {
        std::cerr << "no MPEG audio in " << soundFile->string() << "\n";
        return;
    }
    const auto frames = Frames(source->Stream);
    // Six is enough for two cuts of three that do not overlap: frames 0 to 2, and 3 to 5 from the
    // middle.
    if (frames.size() < 6) {
        std::cerr << "too few MPEG frames in " << soundFile->string() << "\n";
        return;
    }
    // Copies whole frames into a new WAVE file. The range must lie within the list, since the
    // offsets are not checked here.
    const auto cut = [&](size_t first, size_t count) {
        const size_t begin = frames[first].first;
        const size_t end =
            frames[first + count - 1].first + frames[first + count - 1].second.Length;
        const TBytes data(source->Stream.begin() + long(begin), source->Stream.begin() + long(end));
        const TMpegFrame& f = frames[first].second;
        TBytes fact;
        // The length in samples per channel: three frames of 1152 give 3456.
        Put32(fact, uint32_t(count * f.Samples));
        return Riff({Chunk("fmt ", source->Format.empty() ? MpegFormat(f) : source->Format),
                     Chunk("fact", fact), Chunk("data", data)});
    };
    Write(folder / "mpeg-first3.wav", cut(0, 3));
    // Layer III frames may use bits stored in earlier frames, so a start in the middle can refer
    // to data the cut no longer has.
    Write(folder / "mpeg-middle3.wav", cut(frames.size() / 2, 3));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fuzz_make_seeds <corpus folder> [sound file]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const std::optional<fs::path> sound =
        argc > 2 ? std::optional<fs::path>(argv[2]) : std::nullopt;
    // The folders must exist before the seeds are written, since opening a file creates none. The
    // names are those the replay test looks for, and existing folders are accepted.
    for (const char* target : {"regfile", "bmp", "jpeg", "formpicture", "wave"})
        fs::create_directories(root / target);
    RegistrySeeds(root / "regfile");
    BitmapSeeds(root / "bmp");
    JpegSeeds(root / "jpeg");
    FormPictureSeeds(root / "formpicture");
    SoundSeeds(root / "wave", sound);
    return 0;
}
