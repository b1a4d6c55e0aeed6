#pragma once
// How the frames reach SDL's windows on X11, one present target per window: without a GPU (a
// virtual X server, a machine with no GL driver) SDL's "accelerated" renderer is a software
// rasterizer costing far more than the scene itself, so the frame is then written straight
// into the window's own surface (TWindowSurfaceTarget, or TXImageTarget on a visual SDL has
// no surface for); with one, a streaming texture that the GPU scales (TTextureTarget). The
// way is chosen once, before the first frame, because SDL2 does not let one window have both
// a renderer and a window surface.

#include "ddraw/sdl/PresentTarget.h"
#include "ddraw/sdl/SdlPresenter.h"
#include "x11/TargetWindow.h"

#include <memory>
#include <string>
#include <vector>

// True when the GL that SDL's accelerated renderer would use runs on a GPU rather than in a
// software rasterizer (llvmpipe, softpipe, swrast); false as well when there is no GL or
// SDL_RENDER_DRIVER asks for the software renderer. Where the machine has no GPU device
// (HasGpuDevice on /dev) the answer is known without GL, which is then never loaded;
// otherwise GlRendererIsHardware asks GL.
bool GpuRendersGl();
// Makes a GL context on a hidden window and asks for its renderer's name: true unless it
// names a software rasterizer or there is no GL. Loads the GL driver into the process.
bool GlRendererIsHardware();

// A target for each window, the way path says (Automatic: decided here, and path then says
// which was taken); a window that has no surface the other way gets a renderer. Empty, with
// error set, when a window can get neither. SDL's video subsystem must be running.
std::vector<std::unique_ptr<IPresentTarget>>
CreateWindowTargets(std::vector<TTargetWindow> windows, TSdlPresentPath& path, std::string& error);
