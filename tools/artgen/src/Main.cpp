// Command-line front of the asset generator; tools/artgen/make-assets.sh runs
// it step by step (the sound goes through lame in between).
#include "BmpFile.h"
#include "ContactSheet.h"
#include "FileIo.h"
#include "IcoFile.h"
#include "Icon.h"
#include "JpegFile.h"
#include "Mp3Frames.h"
#include "PngFile.h"
#include "Preview.h"
#include "Rocks.h"
#include "Scene.h"
#include "SoundCheck.h"
#include "Surf.h"
#include "WaveFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace artgen;

constexpr int kGroundQuality = 90;
constexpr int kSeaQuality = 88;
constexpr std::size_t kThumbnailTarget = 2400;

// Renders the scene pictures once and derives the preview and thumbnail from the same set, so they
// agree with the written assets. Files are written one after another, and a failure part way
// leaves the earlier ones in place.
void WritePictures(const fs::path& assets, const fs::path& fonts) {
    const ScenePictures pictures = RenderScenePictures();
    WriteFile(assets / "scene/ground.jpg",
              EncodeJpeg(pictures.ground, kGroundQuality, ChromaSampling::Half420));
    WriteFile(assets / "scene/sea.jpg",
              EncodeJpeg(pictures.sea, kSeaQuality, ChromaSampling::Half420));
    WriteFile(assets / "scene/stone.bmp", EncodeBmp8(pictures.rocks));
    WriteFile(assets / "scene/bird.bmp", EncodeBmp24(pictures.bigGulls));
    WriteFile(assets / "scene/birdsmall.bmp", EncodeBmp24(pictures.smallGulls));

    // Composed from the pictures in memory, not from the JPEG files just written, so compression
    // losses do not carry into the preview or thumbnail.
    const ByteImage scene = ComposeScene(pictures.ground, pictures.sea, Expand(pictures.rocks),
                                         pictures.bigGulls, pictures.smallGulls, 0, StillGulls());
    const IndexedImage preview =
        MakePreview(scene, (fonts / "DejaVuSerif-BoldItalic.ttf").string());
    WriteFile(assets / "preview/prev_bitmap.dib", EncodeDib8(preview, 256, 2834));
    WriteFile(assets / "setup/thumbnail.jpg", MakeThumbnail(scene, kThumbnailTarget));

    // The icon is rendered separately at 256 and 32 pixels instead of being shrunk, because
    // RenderIcon draws a bolder gull below 64 pixels.
    const IconPicture large = RenderIcon(256);
    WritePngWithAlpha(assets / "icon/ostrelle.png", large.colour, large.alpha);
    std::vector<std::uint8_t> clear;
    // ReduceIcon fills `clear`, so it has to run before EncodeIco4. Both work on the same 32 x 32
    // picture, which gives the mask the 1024 entries the encoder indexes.
    const IndexedImage small = ReduceIcon(RenderIcon(32), clear);
    WriteFile(assets / "icon/mainicon.ico", EncodeIco4(small, clear));
}

// First step of the sound chain: writes 16-bit samples for the MP3 encoder, whose output is then
// the input of WriteWave.
void WriteSurfPcm(const fs::path& output) {
    const std::vector<double> loop = surf::SynthesiseLoop();
    WriteFile(output, surf::LoopedPcm16(loop, surf::kEncoderInputStart, surf::kEncodedSamples));
}

// Takes the first surf::kFrames frames of the encoder's output and ignores later ones. Too few
// frames, or one that does not fit its packed size, throws before anything is written.
void WriteWave(const fs::path& mp3, const fs::path& output) {
    const std::vector<Mp3Frame> frames = ParseMp3Frames(ReadFile(mp3));
    const std::vector<unsigned char> packed = RepackFrames(frames, 0, surf::kFrames);
    Mp3WaveFormat format;
    // The field has 16 bits, so kContainerDelay must not exceed 65535.
    format.codecDelay = static_cast<std::uint16_t>(surf::kContainerDelay);
    WriteFile(output, WrapMp3InWave(packed, surf::kStreamSamples, format));
}

// Decodes the written file as the saver plays it and fails unless the loop it
// plays is the synthesised loop, unshifted, joining without a step, a dip or
// a tick.
int CheckSound(const fs::path& wave) {
    // The reference loop is synthesised afresh, not read from disk. After a change to the
    // synthesis, the sound file has to be rebuilt before this comparison means anything.
    const LoopJoinReport report = CheckLoopJoin(ReadFile(wave), surf::SynthesiseLoop());
    // The measurements go to stdout whether or not the check passes; only the verdict on failure
    // goes to stderr.
    std::fputs(report.Describe().c_str(), stdout);
    if (report.Passed()) return 0;
    std::fputs("ostrelle_artgen: the sound does not loop cleanly\n", stderr);
    return 1;
}

int Usage() {
    std::fputs("usage: ostrelle_artgen pictures ASSETS_DIR FONT_DIR\n"
               "       ostrelle_artgen surf-pcm OUT.raw\n"
               "       ostrelle_artgen wave IN.mp3 OUT.wav\n"
               "       ostrelle_artgen sound-check SOUND.wav\n"
               "       ostrelle_artgen sheet ASSETS_DIR FONT_FILE OUT.png\n",
               stderr);
    // Status 2 marks a wrong command line, distinct from 1 for a step that failed.
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Without arguments the command is empty, matches no branch and ends in Usage. argc counts
        // the program name and the command, so "wave IN OUT" makes 4.
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "pictures" && argc == 4)
            WritePictures(argv[2], argv[3]);
        else if (command == "surf-pcm" && argc == 3)
            WriteSurfPcm(argv[2]);
        else if (command == "wave" && argc == 4)
            WriteWave(argv[2], argv[3]);
        else if (command == "sound-check" && argc == 3)
            return CheckSound(argv[2]);
        else if (command == "sheet" && argc == 5)
            WriteContactSheet(argv[2], argv[3], argv[4]);
        else
            return Usage();
    } catch (const std::exception& e) {
        // An exception from any command ends here as one line on stderr and status 1, which lets a
        // calling script stop.
        std::fprintf(stderr, "ostrelle_artgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
