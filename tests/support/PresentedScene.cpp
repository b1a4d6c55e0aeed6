/*
 * Runs the saver's scene without a window and shows each frame in two ways, so a test can compare
 * the pictures and the pixels sent. The scene's driver gets its presenter from the factory, and
 * that presenter passes a frame to an incremental and a fully redrawn SDL presenter per output.
 * Both draw on memory surfaces owned by the factory, which must therefore outlive the presenter.
 * After each compared frame the factory counts what changed in the fully redrawn picture. On the
 * scene side, Start has to succeed before frames are drawn, and the clock follows a simulated
 * time.
 */
#include "tests/support/PresentedScene.h"

#include "resources/Resources.h"
#include "vcl/graphics/Graphics.h"

#include <SDL.h>

#include <cstring>

// Holds two presenters per output, with the same index in both lists as in the factory's surfaces.
class TTwinPresenterFactory::TTwinPresenter final : public IPresenter {
public:
    TTwinPresenter(TTwinPresenterFactory& owner) : FOwner(owner) {
        for (size_t i = 0; i < owner.Count(); ++i) {
            // The saver's way alone (benchmarks) needs no screen to show what it sent.
            FDamaged.push_back(owner.FOptions.WholeToo
                                   ? TSdlPresenter::CreateOnMemory({owner.FDrawn[i]},
                                                                   {owner.Damaged(i)},
                                                                   owner.FOptions.BlockPixels)
                                   : TSdlPresenter::CreateOnMemory({owner.FDrawn[i]}, {},
                                                                   owner.FOptions.BlockPixels));
            FWhole.push_back(TSdlPresenter::CreateOnMemory({owner.Whole(i)}));
            // Both ways need the same fit, or their pictures would differ by layout alone.
            FDamaged.back()->SetFitMode(owner.Output(i).Fit);
            FWhole.back()->SetFitMode(owner.Output(i).Fit);
            owner.FDamagedPresenters.push_back(FDamaged.back().get());
        }
    }
    // The factory keeps plain pointers to presenters owned here. Clearing them before the members
    // die makes SentPixels answer 0 instead of following dangling pointers.
    ~TTwinPresenter() override { FOwner.FDamagedPresenters.clear(); }
    TTwinPresenter(const TTwinPresenter&) = delete;
    TTwinPresenter& operator=(const TTwinPresenter&) = delete;

    bool Present(const TFrameView& frame, const DDGAMMARAMP* ramp) override {
        const TTwinOptions& options = FOwner.FOptions;
        // Changed is cleared on a copy, so the caller's frame and the full redraw below keep it.
        TFrameView saverWay = frame;
        if (options.Compared) saverWay.Changed = nullptr;
        ++FFrames;
        for (size_t i = 0; i < FDamaged.size(); ++i) {
            // FFrames is already incremented, so with WholeEvery at 3 the full redraws fall on
            // frames 3, 6 and 9; 0 turns them off.
            if (options.WholeEvery > 0 && FFrames % options.WholeEvery == 0)
                FDamaged[i]->RedrawWhole();
            FDamaged[i]->Present(saverWay, ramp);
            // Without WholeToo, Presented does not run either, so the changed counts and the
            // first-frame baseline stay 0.
            if (!options.WholeToo) continue;
            FWhole[i]->RedrawWhole();
            FWhole[i]->Present(frame, ramp);
        }
        if (options.WholeToo) FOwner.Presented();
        return true;
    }
    bool IsLost() override { return false; }
    bool WantsFrame() override { return true; }

private:
    TTwinPresenterFactory& FOwner;
    std::vector<std::unique_ptr<TSdlPresenter>> FDamaged;
    std::vector<std::unique_ptr<TSdlPresenter>> FWhole;
    int32_t FFrames = 0;
};

TTwinPresenterFactory::TTwinPresenterFactory(std::vector<TTwinOutput> outputs, TTwinOptions options)
    : FOutputs(std::move(outputs)), FOptions(options) {
    for (const TTwinOutput& output : FOutputs) {
        // This format uses 32 bits per pixel with the top byte unused, which is why pixels can be
        // read as uint32_t.
        for (auto* list : {&FDrawn, &FDamaged, &FWhole})
            list->push_back(SDL_CreateRGBSurfaceWithFormat(0, output.Width, output.Height, 32,
                                                           SDL_PIXELFORMAT_RGB888));
        FPrevious.emplace_back(size_t(output.Width) * size_t(output.Height), 0);
        FChanged.push_back(0);
        FSentAtFirst.push_back(0);
    }
}

TTwinPresenterFactory::~TTwinPresenterFactory() {
    for (auto* list : {&FDrawn, &FDamaged, &FWhole})
        for (SDL_Surface* surface : *list) SDL_FreeSurface(surface);
}

std::unique_ptr<IPresenter> TTwinPresenterFactory::CreatePresenter(HWND, std::string& error) {
    // The constructor stores a null surface when SDL cannot create one; the failure is reported
    // here.
    for (size_t i = 0; i < FOutputs.size(); ++i)
        if (!FDrawn[i] || !FDamaged[i] || !FWhole[i]) {
            error = "no surface in memory";
            return nullptr;
        }
    return std::make_unique<TTwinPresenter>(*this);
}

void TTwinPresenterFactory::Presented() {
    ++FFrames;
    for (size_t i = 0; i < FOutputs.size(); ++i) {
        const SDL_Surface* whole = FWhole[i];
        std::vector<uint32_t>& previous = FPrevious[i];
        int64_t changed = 0;
        for (int32_t y = 0; y < whole->h; ++y) {
            // Rows are found through the pitch, which may exceed width times 4, while the kept
            // copy is packed without padding.
            const auto* row = reinterpret_cast<const uint32_t*>(
                static_cast<const uint8_t*>(whole->pixels) + ptrdiff_t(y) * whole->pitch);
            uint32_t* kept = previous.data() + size_t(y) * size_t(whole->w);
            for (int32_t x = 0; x < whole->w; ++x)
                if (kept[x] != row[x]) {
                    ++changed;
                    // The first frame is stored too, although its count is dropped, so the second
                    // is measured against it and not against zeros.
                    kept[x] = row[x];
                }
        }
        // The first frame is all new on both ways; the counts start after it.
        if (FFrames == 1) {
            FSentAtFirst[i] = FDamagedPresenters.empty() ? 0 : FDamagedPresenters[i]->PixelsSent();
            continue;
        }
        FChanged[i] += changed;
    }
}

// Pixels sent since the first frame: with 10000 sent by then and 10400 now, the answer is 400.
int64_t TTwinPresenterFactory::SentPixels(size_t i) const {
    if (i >= FDamagedPresenters.size()) return 0;
    return FDamagedPresenters[i]->PixelsSent() - FSentAtFirst[i];
}

// Finds the topmost difference, leftmost within its row. The coordinates mean something only when
// the result is true.
bool TTwinPresenterFactory::FirstDifference(size_t i, int32_t& x, int32_t& y) const {
    const SDL_Surface* damaged = FDamaged[i];
    const SDL_Surface* whole = FWhole[i];
    for (y = 0; y < whole->h; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(damaged->pixels) + ptrdiff_t(y) * damaged->pitch);
        const auto* b = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(whole->pixels) + ptrdiff_t(y) * whole->pitch);
        // Equal rows are skipped quickly; the masked loop then ignores differences confined to the
        // unused top byte.
        if (std::memcmp(a, b, size_t(whole->w) * 4) == 0) continue;
        for (x = 0; x < whole->w; ++x)
            if ((a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF)) return true;
    }
    return false;
}

void TTickingWin32::GetLocalTime(SYSTEMTIME* time) {
    *time = SYSTEMTIME{};
    time->wHour = 21;
    // FNow counts milliseconds: 125000 gives 21:32:05. Minutes stay within 30 to 59, so after half
    // an hour the clock returns to 21:30.
    time->wMinute = uint16_t(30 + FNow / 60000 % 30);
    time->wSecond = uint16_t(FNow / 1000 % 60);
}

TPresentedScene::TPresentedScene(IPresenterFactory& presenters, const SaverSettings& settings)
    : FDriver(presenters), FSettings(settings), FScene(FDriver, FWin32, FSettings, *this) {}

// Also runs after ShutdownAndQuit has released the objects, so the release must bear repetition.
TPresentedScene::~TPresentedScene() { FScene.Display().ReleaseDisplayObjects(); }

void TPresentedScene::ShutdownAndQuit() {
    ++FQuits;
    FScene.Display().ReleaseDisplayObjects();
}

bool TPresentedScene::Load(TPictureSlot slot, const char* name, bool keyed) {
    const auto data = FindResourceData(name, "FORMPICTURE");
    if (!data) return false;
    // Each picture has its own allocation, so its address holds while the list grows.
    FPictures.push_back(std::make_unique<TPicture>());
    TPicture& picture = *FPictures.back();
    picture.LoadFromFormData(*data);
    TSaverDisplay& display = FScene.Display();
    const bool loaded =
        keyed ? display.LoadBitmapSurface(slot, picture) : display.LoadJpegSurface(slot, picture);
    if (!loaded) return false;
    if (keyed) {
        // Any keyed slot other than Stone and Gull ends up at the small gull's surface.
        const auto field = slot == TPictureSlot::Stone  ? &TSaverDisplay::StoneSurface
                           : slot == TPictureSlot::Gull ? &TSaverDisplay::GullSurface
                                                        : &TSaverDisplay::SmallGullSurface;
        SetSurfaceColorKey((display.*field)(), CLR_INVALID);
    }
    return true;
}

bool TPresentedScene::Start(bool showFrameRate) {
    TSaverDisplay& display = FScene.Display();
    if (!display.InitDisplay()) return false;
    if (!Load(TPictureSlot::Sky, "TForm1.Image_ground", false) ||
        !Load(TPictureSlot::Sea, "TForm1.Image_sea", false) ||
        !Load(TPictureSlot::Stone, "TForm1.Image_stone", true) ||
        !Load(TPictureSlot::Gull, "TForm1.Image_bird", true) ||
        !Load(TPictureSlot::SmallGull, "TForm1.Image_birdsmall", true))
        return false;
    // As the saver's start does: both buffers hold the still of the scene before the first frame.
    display.FillFlipChain(display.SkySurface());
    // Comes after the loads, which stop at the first failure, so the scene never starts with a
    // picture missing.
    FScene.StartScene(4711);
    FScene.StartGamma();
    FScene.StartTickState();
    FScene.SetShowFrameRate(showFrameRate);
    return true;
}
