#include "ddraw/sdl/SdlPresenter.h"

#include "ddraw/pixels/FrameFit.h"
#include "ddraw/pixels/PixelConvert.h"
#include "ddraw/sdl/MemoryTarget.h"
#include "ddraw/sdl/PresentTarget.h"

#include <SDL.h>

#include <algorithm>
#include <bit>

namespace {

// XRGB words in memory order (0xFFRRGGBB: the top byte opaque), which the conversion writes.
bool TakesConvertedPixels(const SDL_Surface* surface) {
    static_assert(std::endian::native == std::endian::little,
                  "the row conversion reads little-endian words");
    const uint32_t format = surface->format->format;
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The part of the frame a window shows, as a frame of its own.
TFrameView PartShown(const TFrameView& frame, const TFrameFit& fit) {
    return {frame.Pixels + ptrdiff_t(fit.SourceY) * frame.Pitch + ptrdiff_t(fit.SourceX) * 3,
            fit.SourceWidth, fit.SourceHeight, frame.Pitch};
}

} // namespace

std::unique_ptr<TSdlPresenter>
TSdlPresenter::CreateOnTargets(std::vector<std::unique_ptr<IPresentTarget>> targets,
                               std::string& error, TSdlPresentPath path) {
    if (targets.empty()) {
        if (error.empty()) error = "no window to show the saver in";
        return nullptr;
    }
    std::unique_ptr<TSdlPresenter> presenter(new TSdlPresenter());
    presenter->FPath = path;
    for (auto& target : targets) {
        TOutput output;
        output.Target = std::move(target);
        presenter->FOutputs.push_back(std::move(output));
    }
    return presenter;
}

std::unique_ptr<TSdlPresenter>
TSdlPresenter::CreateOnMemory(const std::vector<SDL_Surface*>& surfaces,
                              const std::vector<SDL_Surface*>& screens, int32_t blockPixels) {
    std::unique_ptr<TSdlPresenter> presenter(new TSdlPresenter());
    for (size_t i = 0; i < surfaces.size(); ++i) {
        TOutput output;
        output.Target = std::make_unique<TMemoryTarget>(
            surfaces[i], i < screens.size() ? screens[i] : nullptr, blockPixels);
        presenter->FOutputs.push_back(std::move(output));
    }
    return presenter;
}

// The targets go first, in their order: a renderer before the window it draws in.
TSdlPresenter::~TSdlPresenter() = default;

bool TSdlPresenter::IsLost() {
    if (FLost) return true;
    for (const TOutput& output : FOutputs)
        if (output.Target->Broken()) FLost = true;
    return FLost;
}

bool TSdlPresenter::WantsFrame() {
    // A lost output must be found by the next tick, which then ends the saver.
    if (IsLost()) return true;
    bool wanted = FOutputs.empty();
    for (TOutput& output : FOutputs) wanted = output.Target->WantsFrame() || wanted;
    return wanted;
}

// Fills FLookup from the ramp and returns whether colours now come out differently than with the
// previous frame. A missing ramp counts as identity and leaves the old table in place, unused.
bool TSdlPresenter::PrepareRamp(const DDGAMMARAMP* ramp) {
    // The ramp maps 8-bit channel values through its high bytes; a ramp that maps every
    // value to itself (any full-brightness straight line) costs nothing.
    const auto before = FLookup;
    const bool wasIdentity = FRampIsIdentity;
    FRampIsIdentity = true;
    if (ramp) {
        const WORD* channels[3] = {ramp->red, ramp->green, ramp->blue};
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < 256; ++i) {
                // Only the high byte counts: 0x8000 and 0x80FF at index 128 both give 128, so both
                // count as identity.
                FLookup[c][i] = uint8_t(channels[c][i] >> 8);
                FRampIsIdentity = FRampIsIdentity && FLookup[c][i] == i;
            }
    }
    // If either ramp is the identity, the two differ exactly when the other is not; the tables
    // need comparing only when both were in use.
    if (FRampIsIdentity || wasIdentity) return FRampIsIdentity != wasIdentity;
    return FLookup != before;
}

void TSdlPresenter::Convert(const TFrameView& frame, uint8_t* target, int32_t pitch) const {
    ConvertBand(frame, {0, 0, frame.Width, frame.Height}, target, pitch);
}

// Band positions are the same in source and target, so this serves unscaled pictures only. The
// target must point at the picture's own corner, not the surface's.
void TSdlPresenter::ConvertBand(const TFrameView& frame, const TChangedBand& band, uint8_t* target,
                                int32_t pitch) const {
    const int32_t width = band.Right - band.Left;
    for (int32_t y = band.Top; y < band.Bottom; ++y) {
        const uint8_t* source =
            frame.Pixels + ptrdiff_t(y) * frame.Pitch + ptrdiff_t(band.Left) * 3;
        auto* row = reinterpret_cast<uint32_t*>(target + ptrdiff_t(y) * pitch) + band.Left;
        if (FRampIsIdentity)
            PixelConvert::RowPlain(source, row, width);
        else
            PixelConvert::RowThroughLookup(source, row, width, FLookup);
    }
}

void TSdlPresenter::FillStaging(const TFrameView& frame) {
    // Several outputs may ask for the staging copy in one frame; the first converts it and the
    // rest reuse it. Present clears the flag, without which they would show an old frame.
    if (FStagingFilled) return;
    FStaging.resize(size_t(frame.Width) * size_t(frame.Height));
    Convert(frame, reinterpret_cast<uint8_t*>(FStaging.data()), frame.Width * 4);
    FStagingFilled = true;
}

bool TSdlPresenter::SendSurface(TOutput& output, const SDL_Rect* rects, int count) {
    if (count == 0) {
        FPixelsSent += int64_t(output.SurfaceWidth) * output.SurfaceHeight;
    } else {
        for (int i = 0; i < count; ++i) FPixelsSent += int64_t(rects[i].w) * rects[i].h;
    }
    return output.Target->Send(rects, count);
}

void TSdlPresenter::SendOnce(TOutput& output, std::vector<SDL_Rect>& rects) {
    TFrameDamage& sent = output.Sent;
    sent.Reset(output.SurfaceWidth, output.SurfaceHeight);
    for (const SDL_Rect& rect : rects)
        sent.AddRect({rect.x, rect.y, rect.x + rect.w, rect.y + rect.h});
    sent.Rectangles(FSentBands);
    rects.clear();
    for (const TChangedBand& band : FSentBands)
        rects.push_back({band.Left, band.Top, band.Right - band.Left, band.Bottom - band.Top});
}

bool TSdlPresenter::BandsToDraw(const TFrameView& frame, const TFrameFit& fit, bool whole,
                                std::vector<TChangedBand>& bands) {
    // The changes come with the frame where its drawing told them, or are worked out once a
    // frame; until a target is known to show the previous frame, all of it is drawn.
    if (!FBands) {
        if (frame.Changed) FChanges.Forget(); // a later frame without them compares with none
        FBands = frame.Changed ? frame.Changed : &FChanges.Update(frame);
    }
    bands.clear();
    if (whole) {
        bands.push_back({0, 0, fit.SourceWidth, fit.SourceHeight});
        return true;
    }
    // The changed bands, cut to the part shown and counted from its corner.
    for (const TChangedBand& band : *FBands) {
        const TChangedBand cut{std::max(band.Left - fit.SourceX, 0),
                               std::max(band.Top - fit.SourceY, 0),
                               std::min(band.Right - fit.SourceX, fit.SourceWidth),
                               std::min(band.Bottom - fit.SourceY, fit.SourceHeight)};
        if (cut.Right > cut.Left && cut.Bottom > cut.Top) bands.push_back(cut);
    }
    return !bands.empty();
}

bool TSdlPresenter::DrawBlock(TOutput& output, IStagedTarget& staged, const TFrameView& part,
                              const TFrameFit& fit, const TChangedBand& area) {
    const int32_t width = area.Right - area.Left, height = area.Bottom - area.Top;
    if (width <= 0 || height <= 0) return true;
    int32_t pitch = 0;
    uint32_t* block = staged.Block(width, height, pitch);
    if (!block) {
        // Too big for the target's memory: the area goes in two halves of its rows.
        if (height < 2) return false;
        const int32_t middle = area.Top + height / 2;
        return DrawBlock(output, staged, part, fit, {area.Left, area.Top, area.Right, middle}) &&
               DrawBlock(output, staged, part, fit, {area.Left, middle, area.Right, area.Bottom});
    }
    // The conversions write at the picture's own coordinates: the block's corner stands for
    // the picture pixel (area.Left, area.Top).
    uint8_t* origin =
        reinterpret_cast<uint8_t*>(block) - ptrdiff_t(area.Top) * pitch - ptrdiff_t(area.Left) * 4;
    if (fit.Width == part.Width && fit.Height == part.Height)
        ConvertBand(part, area, origin, pitch);
    else
        output.Scaler.DrawArea(part, area, origin, pitch, FRampIsIdentity ? nullptr : &FLookup);
    staged.SendBlock(fit.X + area.Left, fit.Y + area.Top);
    FPixelsSent += int64_t(width) * height;
    return true;
}

bool TSdlPresenter::ShowStaged(TOutput& output, IStagedTarget& staged, const TFrameView& frame) {
    output.Target->SetPicture(frame.Width, frame.Height, FFitMode);
    int32_t windowWidth = 0, windowHeight = 0;
    if (!staged.BeginFrame(windowWidth, windowHeight)) return false;
    const TFrameFit fit = FitFrame(frame.Width, frame.Height, windowWidth, windowHeight, FFitMode);
    if (fit.Width <= 0 || fit.Height <= 0) return true;
    // The window keeps what was sent while its size stays.
    const bool fresh = windowWidth != output.SurfaceWidth || windowHeight != output.SurfaceHeight;
    output.SurfaceWidth = windowWidth;
    output.SurfaceHeight = windowHeight;
    const bool whole = fresh || !output.SurfaceCurrent;
    output.SurfaceCurrent = false;
    std::vector<TChangedBand>& bands = FDrawBands;
    if (!BandsToDraw(frame, fit, whole, bands)) {
        output.SurfaceCurrent = true;
        return true;
    }
    const TFrameView part = PartShown(frame, fit);
    if (fit.Width != part.Width || fit.Height != part.Height) {
        output.Scaler.Prepare(part.Width, part.Height, fit.Width, fit.Height, fit.Nearest);
        // Scaled, neighbouring bands reach some of the same window pixels: the areas they
        // reach, made into rectangles that overlap nowhere, so each pixel is drawn once.
        TFrameDamage& reached = output.Sent;
        reached.Reset(fit.Width, fit.Height);
        for (const TChangedBand& band : bands) {
            const TChangedBand reach = output.Scaler.Reach(band);
            if (reach.Left < reach.Right) reached.AddRect(reach);
        }
        reached.Rectangles(bands);
    }
    bool drawn = true;
    for (const TChangedBand& area : bands)
        drawn = DrawBlock(output, staged, part, fit, area) && drawn;
    const SDL_Rect place{fit.X, fit.Y, fit.Width, fit.Height};
    if (whole) FPixelsSent += int64_t(windowWidth) * windowHeight - int64_t(fit.Width) * fit.Height;
    output.SurfaceCurrent = staged.EndFrame(whole ? &place : nullptr) && drawn;
    return output.SurfaceCurrent;
}

bool TSdlPresenter::ShowOnSurface(TOutput& output, const TFrameView& frame) {
    // The picture's size and fit decide the buffer's: where the window system scales (a
    // viewport, a GPU texture) the frame's own size.
    output.Target->SetPicture(frame.Width, frame.Height, FFitMode);
    // Asked every frame: a resized window gets a new surface of its new size.
    SDL_Surface* surface = output.Target->Acquire();
    if (!surface) return false;
    // A surface of only the part the picture covers takes the fit of its whole window.
    const std::optional<TTargetArea> area = output.Target->Area();
    TFrameFit fit =
        area ? FitFrame(frame.Width, frame.Height, area->WindowWidth, area->WindowHeight, FFitMode)
             : FitFrame(frame.Width, frame.Height, surface->w, surface->h, FFitMode);
    if (fit.Width <= 0 || fit.Height <= 0) return true;
    if (area) {
        fit.X -= area->X;
        fit.Y -= area->Y;
        if (fit.X < 0 || fit.Y < 0 || fit.X + fit.Width > surface->w ||
            fit.Y + fit.Height > surface->h)
            return false; // not the surface of this picture
    }
    const TFrameView part = PartShown(frame, fit);
    const SDL_Rect place{fit.X, fit.Y, fit.Width, fit.Height};
    // The bars never change while the size stays, so a surface is blackened once.
    const bool fresh = surface != output.Surface || surface->w != output.SurfaceWidth ||
                       surface->h != output.SurfaceHeight;
    if (fresh) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        output.Surface = surface;
        output.SurfaceWidth = surface->w;
        output.SurfaceHeight = surface->h;
    }

    const bool direct = TakesConvertedPixels(surface);
    const bool wasCurrent = output.SurfaceCurrent;
    output.SurfaceCurrent = false;
    if (!direct) {
        // A window format the conversion does not write: SDL converts and scales it all.
        FillStaging(frame);
        SDL_Surface* staging =
            SDL_CreateRGBSurfaceWithFormatFrom(FStaging.data(), frame.Width, frame.Height, 32,
                                               frame.Width * 4, uint32_t(SDL_PIXELFORMAT_RGB888));
        if (!staging) return false;
        SDL_Rect source{fit.SourceX, fit.SourceY, fit.SourceWidth, fit.SourceHeight};
        SDL_Rect target = place;
        const int result = SDL_BlitScaled(staging, &source, surface, &target); // nearest only
        SDL_FreeSurface(staging);
        if (result != 0) return false;
        return fresh ? SendSurface(output, nullptr, 0) : SendSurface(output, &place, 1);
    }

    const bool whole = fresh || !wasCurrent;
    std::vector<TChangedBand>& bands = FDrawBands;
    if (!BandsToDraw(frame, fit, whole, bands)) {
        output.SurfaceCurrent = true; // nothing of the part shown changed: nothing to send
        return true;
    }
    const bool oneToOne = fit.Width == part.Width && fit.Height == part.Height;
    if (!oneToOne)
        output.Scaler.Prepare(part.Width, part.Height, fit.Width, fit.Height, fit.Nearest);

    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* target =
        static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(fit.Y) * surface->pitch + fit.X * 4;
    std::vector<SDL_Rect> rects;
    rects.reserve(bands.size());
    for (const TChangedBand& band : bands) {
        TChangedBand written = band;
        if (oneToOne)
            ConvertBand(part, band, target, surface->pitch);
        else
            written = output.Scaler.Draw(part, band, target, surface->pitch,
                                         FRampIsIdentity ? nullptr : &FLookup);
        if (written.Right > written.Left && written.Bottom > written.Top)
            rects.push_back({fit.X + written.Left, fit.Y + written.Top,
                             written.Right - written.Left, written.Bottom - written.Top});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Scaled, neighbouring bands reach some of the same window pixels: each is sent once.
    if (!oneToOne && rects.size() > 1) SendOnce(output, rects);
    // Drawn whole (a new surface, an exposure): all of the window goes, the bars too.
    bool shown;
    if (whole)
        shown = SendSurface(output, nullptr, 0);
    else
        shown = rects.empty() || SendSurface(output, rects.data(), int(rects.size()));
    output.SurfaceCurrent = shown;
    return shown;
}

bool TSdlPresenter::Present(const TFrameView& frame, const DDGAMMARAMP* ramp) {
    if (IsLost()) return false;
    if (!frame.Pixels || frame.Width <= 0 || frame.Height <= 0 || frame.Pitch < frame.Width * 3)
        return true; // nothing to show, and the output is still there
    const bool rampChanged = PrepareRamp(ramp);
    FStagingFilled = false;
    FBands = nullptr;
    if (rampChanged) { // every pixel looks different now
        FChanges.Forget();
        RedrawWhole();
    }
    for (TOutput& output : FOutputs) {
        if (!output.Target->WantsFrame())
            output.SurfaceCurrent = false; // unseen now: it takes the whole picture next time
        else if (IStagedTarget* staged = output.Target->Staged())
            ShowStaged(output, *staged, frame);
        else
            ShowOnSurface(output, frame);
    }
    return true;
}
