// The display's two costs beside the plain operations they build on:
//  - composing a frame (sea, sky, keyed rocks, ten keyed gulls) and flipping it to a
//    presenter that shows nothing, beside a memcpy of the same number of bytes;
//  - decoding the two JPEG pictures at start-up through TJPEGImage, beside a bare
//    libjpeg-turbo decode of the same streams.

#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "display/SaverDisplay.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/ScenePictures.h"
#include "vcl/graphics/Graphics.h"
#include "vcl/graphics/Jpeg.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// Bytes one frame copies: 799 sea columns, the sky's 385 rows, the rocks, five big and
// five small gulls.
constexpr size_t FrameBytes = (799 * 166 + 800 * 385 + 800 * 177 + 5 * 30 * 11 + 5 * 19 * 7) * 3;

// Plays the saver window's part for a real TSaverDisplay: it is the display's host, loads the five
// pictures and draws frames without a timer or a scene. LoadScene must succeed before Compose is
// called, because Compose draws from the surfaces it makes.
class TBenchDisplay final : private ISaverHost {
public:
    explicit TBenchDisplay(IDisplayDriver& driver) : FDisplay(driver, *this) {}

    bool LoadScene() {
        if (!FDisplay.InitDisplay()) return false;
        auto load = [](TPicture& picture, const char* className,
                       const std::vector<uint8_t>& stream) {
            picture.LoadFromFormData(Fixtures::FormData(className, stream));
        };
        load(FGround, "TJPEGImage", Fixtures::SceneJpeg("ground.jpg", 800, 600));
        // 5312 rows are 32 sea frames of 166 rows, which is why Compose takes the tick modulo 32.
        load(FSea, "TJPEGImage", Fixtures::SceneJpeg("sea.jpg", 800, 5312));
        load(FStone, "TBitmap", Fixtures::SceneBitmap("stone.bmp", 800, 177, 0x010101, 0.35));
        // Both gull strips hold 40 frames: 440 rows at 11 each here, 280 rows at 7 each for the
        // small one.
        load(FBird, "TBitmap", Fixtures::SceneBitmap("bird.bmp", 30, 440, 0x2D0DFF, 0.6));
        load(FBirdSmall, "TBitmap", Fixtures::SceneBitmap("birdsmall.bmp", 19, 280, 0x27FF0A, 0.6));
        if (!FDisplay.LoadJpegSurface(TPictureSlot::Sky, FGround) ||
            !FDisplay.LoadJpegSurface(TPictureSlot::Sea, FSea) ||
            !FDisplay.LoadBitmapSurface(TPictureSlot::Stone, FStone) ||
            !FDisplay.LoadBitmapSurface(TPictureSlot::Gull, FBird) ||
            !FDisplay.LoadBitmapSurface(TPictureSlot::SmallGull, FBirdSmall))
            return false;
        // Only the pictures drawn over others get a key; sky and sea are copied whole. The
        // surfaces must be loaded by now, as the key is set on them.
        for (IDirectDrawSurface* keyed :
             {FDisplay.StoneSurface(), FDisplay.GullSurface(), FDisplay.SmallGullSurface()})
            SetSurfaceColorKey(keyed, CLR_INVALID);
        return true;
    }

    // One tick's drawing, as the frame tick makes it.
    void Compose(int32_t tick) {
        // The order is back to front. The sea fills rows 381 to 546, the sky then covers its top
        // four rows by reaching row 384, and the rocks go over the sea from row 423 down to the
        // bottom edge.
        FDisplay.BlitSprite(tick % 32, 166, FDisplay.SeaSurface(), DDBLTFAST_NOCOLORKEY, 0, 381,
                            800, 166);
        FDisplay.BlitImage(FDisplay.SkySurface(), DDBLTFAST_NOCOLORKEY, 0, 0, 800, 385);
        FDisplay.BlitImage(FDisplay.StoneSurface(), DDBLTFAST_SRCCOLORKEY, 0, 423, 800, 177);
        for (int32_t i = 0; i < 10; ++i) {
            // The left edge stays within 10 to 769, so even a gull 30 pixels wide ends inside the
            // 800 columns.
            const int32_t x = (tick * 3 + i * 79) % 760 + 10;
            const int32_t y = 200 + i * 19;
            // Adding the index puts neighbouring gulls one wing frame apart, so one tick reads
            // from ten places in the strips.
            const int32_t frame = (tick + i) % 40;
            if (i < 5)
                FDisplay.BlitSprite(frame, 11, FDisplay.GullSurface(), DDBLTFAST_SRCCOLORKEY, x, y,
                                    30, 11);
            else
                FDisplay.BlitSprite(frame, 7, FDisplay.SmallGullSurface(), DDBLTFAST_SRCCOLORKEY, x,
                                    y, 19, 7);
        }
        FDisplay.FlipFrame();
    }

private:
    HWND DisplayWindowHandle() override { return 1; }
    // Only lets go of the surfaces; the benchmark loop itself is not stopped.
    void ShutdownAndQuit() override { FDisplay.ReleaseDisplayObjects(); }

    TSaverDisplay FDisplay;
    TPicture FGround, FSea, FStone, FBird, FBirdSmall;
};

// Start-up and picture loading happen before the loop and are not timed. The display is declared
// last, so it is destroyed before the driver and presenters it uses.
void ComposeFrame(benchmark::State& state) {
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver driver(presenters);
    TBenchDisplay display(driver);
    if (!display.LoadScene()) {
        state.SkipWithError("the scene could not be loaded");
        return;
    }
    int32_t tick = 0;
    for (auto _ : state) display.Compose(tick++);
    // Uses the same byte count per pass as PlainCopyOfAFrame, so the two reported rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
    state.counters["frames_shown"] = presenters.Frames().Count;
}
BENCHMARK(ComposeFrame)->Unit(benchmark::kMicrosecond);

void PlainCopyOfAFrame(benchmark::State& state) {
    // Both buffers are filled here, so their first page touches fall outside the timing.
    std::vector<uint8_t> source(FrameBytes, 7), target(FrameBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), FrameBytes);
        // Without these two calls the compiler could drop a copy whose result nobody reads.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(PlainCopyOfAFrame)->Unit(benchmark::kMicrosecond);

// The first call builds both streams, whichever one is asked for, and the statics keep the
// returned reference valid afterwards. Both decode benchmarks call it before their loops, so that
// cost is not timed.
const std::vector<uint8_t>& Stream(int64_t which) {
    static const std::vector<uint8_t> ground = Fixtures::SceneJpeg("ground.jpg", 800, 600);
    static const std::vector<uint8_t> sea = Fixtures::SceneJpeg("sea.jpg", 800, 5312);
    return which == 0 ? ground : sea;
}

void DecodeWithTJPEGImage(benchmark::State& state) {
    TPicture picture;
    picture.LoadFromFormData(Fixtures::FormData("TJPEGImage", Stream(state.range(0))));
    for (auto _ : state) {
        // Made inside the loop so that no decoded pixels carry over from the pass before;
        // DIBNeeded then asks for the bitmap within the timed part.
        TJPEGImage jpeg; // as the picture load makes and frees it
        jpeg.Assign(picture);
        jpeg.DIBNeeded();
        benchmark::DoNotOptimize(jpeg.Image().Pixels.data());
    }
    state.SetLabel(state.range(0) == 0 ? "ground 800x600" : "sea 800x5312");
}
BENCHMARK(DecodeWithTJPEGImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DecodeWithBareLibjpeg(benchmark::State& state) {
    const std::vector<uint8_t>& stream = Stream(state.range(0));
    for (auto _ : state) {
        // Set up and destroyed on every pass, to match the TJPEGImage that the other benchmark
        // makes each time.
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
        jpeg_read_header(&info, TRUE);
        // Blue-first output is a libjpeg-turbo extension. It has to be set after jpeg_read_header,
        // which fills in the default, and before jpeg_start_decompress, which acts on it.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        const size_t pitch = size_t(info.output_width) * 3;
        auto* pixels = static_cast<uint8_t*>(std::malloc(pitch * info.output_height));
        // jpeg_read_scanlines advances output_scanline itself, so the row address is worked out
        // anew each time. All rows must be read before jpeg_finish_decompress.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = pixels + info.output_scanline * pitch;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetLabel(state.range(0) == 0 ? "ground 800x600" : "sea 800x5312");
}
BENCHMARK(DecodeWithBareLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
