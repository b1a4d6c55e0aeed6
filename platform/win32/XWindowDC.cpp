/*
 * Draws pixels, text and pictures on an X11 window through a display connection of its own. Open
 * checks the window and its visual and creates the graphics context before a TXWindowDC exists, so
 * the drawing methods can count on a usable pixel format and context. X reports errors
 * asynchronously, so drawing runs under a TXErrorTrap, whose Failed waits for the server before
 * the result is returned. TImpl holds the connection, the server resources and the text state
 * shared between calls.
 */
#include "win32/XWindowDC.h"

#include "win32/XErrorTrap.h"
#include "win32/XPixelFormat.h"
#include "win32/XWindowQuery.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>

struct TXWindowDC::TImpl {
    // Owns the connection Dpy points to. It closes when the members are destroyed, after the body
    // of ~TImpl has freed the font and the context on it.
    TXDisplay Connection;
    Display* Dpy = nullptr;
    ::Window Target = 0;
    Visual* View = nullptr;
    int Depth = 0;
    GC Gc = nullptr;
    XFontStruct* Font = nullptr;
    // A placeholder until Open stores the visual's masks; empty masks make it invalid.
    TXPixelFormat Format{0, 0, 0};
    int BkMode = OPAQUE;
    COLORREF TextColor = RGB(0, 0, 0);
    COLORREF BkColor = RGB(255, 255, 255);

    // Also cleans up after an Open that gave up halfway, so each resource is checked.
    ~TImpl() {
        if (!Dpy) return;
        if (Font) XFreeFont(Dpy, Font);
        if (Gc) XFreeGC(Dpy, Gc);
        XSync(Dpy, False);
    }

    unsigned long Pixel(COLORREF c) const {
        return Format.Encode(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    COLORREF Color(unsigned long pixel) const {
        uint8_t r = 0, g = 0, b = 0;
        Format.Decode(pixel, r, g, b);
        return RGB(r, g, b);
    }
};

namespace {

struct TXImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); } // frees the pixel data too
};
using TXImage = std::unique_ptr<XImage, TXImageDeleter>;

// Fills an image of the visual's format from the BGR picture.
void FillImage(XImage& image, const TBgrImage& picture, const TXPixelFormat& format) {
    // With 32-bit pixels in this machine's byte order, a plain copy stores what XPutPixel would,
    // without a call per pixel. Other pixel sizes, or a server of the other byte order, take the
    // XPutPixel path.
    const bool direct32 =
        image.bits_per_pixel == 32 &&
        (image.byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    for (int32_t y = 0; y < picture.Height; ++y) {
        const uint8_t* in = picture.Row(y);
        char* out = image.data + size_t(y) * size_t(image.bytes_per_line);
        for (int32_t x = 0; x < picture.Width; ++x, in += 3) {
            const unsigned long pixel = format.Encode(in[2], in[1], in[0]);
            if (direct32) {
                const uint32_t value = uint32_t(pixel);
                std::memcpy(out + size_t(x) * 4, &value, 4);
            } else {
                XPutPixel(&image, x, y, pixel);
            }
        }
    }
}

} // namespace

std::unique_ptr<TXWindowDC> TXWindowDC::Open(HWND window) {
    auto impl = std::make_unique<TImpl>();
    impl->Connection = OpenXDisplay();
    impl->Dpy = impl->Connection.get();
    if (!impl->Dpy || window == 0 || window > 0x1FFFFFFFu) return nullptr;
    impl->Target = ::Window(window);
    XWindowAttributes attributes{};
    {
        TXErrorTrap trap(impl->Dpy);
        const Status ok = XGetWindowAttributes(impl->Dpy, impl->Target, &attributes);
        if (ok == 0 || trap.Failed()) return nullptr;
    }
    impl->View = attributes.visual;
    impl->Depth = attributes.depth;
    if (!impl->View || impl->View->c_class != TrueColor || impl->Depth < 15) return nullptr;
    impl->Format =
        TXPixelFormat(impl->View->red_mask, impl->View->green_mask, impl->View->blue_mask);
    if (!impl->Format.Valid()) return nullptr;
    {
        // XCreateGC returns before the server has handled the request, so a window destroyed in
        // the meantime shows up through Failed.
        TXErrorTrap trap(impl->Dpy);
        impl->Gc = XCreateGC(impl->Dpy, impl->Target, 0, nullptr);
        if (!impl->Gc || trap.Failed()) return nullptr;
    }
    return std::unique_ptr<TXWindowDC>(new TXWindowDC(std::move(impl)));
}

TXWindowDC::TXWindowDC(std::unique_ptr<TImpl> impl) : FImpl(std::move(impl)) {}

TXWindowDC::~TXWindowDC() = default;

HWND TXWindowDC::Window() const { return HWND(FImpl->Target); }

void TXWindowDC::Flush() {
    TXErrorTrap trap(FImpl->Dpy);
    XSync(FImpl->Dpy, False);
}

COLORREF TXWindowDC::GetPixel(int x, int y) {
    TXErrorTrap trap(FImpl->Dpy);
    TXImage image(XGetImage(FImpl->Dpy, FImpl->Target, x, y, 1, 1, AllPlanes, ZPixmap));
    // XGetImage fails for a point outside the window and for a window that is not viewable; both
    // end here.
    if (!image || trap.Failed()) return CLR_INVALID;
    return FImpl->Color(XGetPixel(image.get(), 0, 0));
}

COLORREF TXWindowDC::SetPixel(int x, int y, COLORREF color) {
    XWindowAttributes attributes{};
    TXErrorTrap trap(FImpl->Dpy);
    if (!XGetWindowAttributes(FImpl->Dpy, FImpl->Target, &attributes) || trap.Failed())
        return CLR_INVALID;
    // The server clips silently, so without this check a point outside would look like a success.
    if (x < 0 || y < 0 || x >= attributes.width || y >= attributes.height) return CLR_INVALID;
    const unsigned long pixel = FImpl->Pixel(color);
    XSetForeground(FImpl->Dpy, FImpl->Gc, pixel);
    XDrawPoint(FImpl->Dpy, FImpl->Target, FImpl->Gc, x, y);
    if (trap.Failed()) return CLR_INVALID;
    return FImpl->Color(pixel); // the nearest colour the visual holds
}

int TXWindowDC::SetBkMode(int mode) {
    const int previous = FImpl->BkMode;
    if (mode == TRANSPARENT || mode == OPAQUE) FImpl->BkMode = mode;
    return previous;
}

COLORREF TXWindowDC::SetTextColor(COLORREF color) {
    const COLORREF previous = FImpl->TextColor;
    FImpl->TextColor = color;
    return previous;
}

BOOL TXWindowDC::TextOut(int x, int y, std::string_view text) {
    TXErrorTrap trap(FImpl->Dpy);
    // Loaded on first use and kept until the destructor; a failed load is tried again at the next
    // call.
    if (!FImpl->Font) FImpl->Font = XLoadQueryFont(FImpl->Dpy, "fixed");
    if (!FImpl->Font) return FALSE;
    XSetFont(FImpl->Dpy, FImpl->Gc, FImpl->Font->fid);
    XSetForeground(FImpl->Dpy, FImpl->Gc, FImpl->Pixel(FImpl->TextColor));
    XSetBackground(FImpl->Dpy, FImpl->Gc, FImpl->Pixel(FImpl->BkColor));
    // Longer text is cut, not refused, and the call can still return TRUE.
    const int length = int(text.size() > 4096 ? 4096 : text.size());
    const int baseline = y + FImpl->Font->ascent; // (x, y) is the text's top-left
    // XDrawImageString fills the box behind the glyphs with the background colour; XDrawString
    // leaves what is already there.
    if (FImpl->BkMode == OPAQUE)
        XDrawImageString(FImpl->Dpy, FImpl->Target, FImpl->Gc, x, baseline, text.data(), length);
    else
        XDrawString(FImpl->Dpy, FImpl->Target, FImpl->Gc, x, baseline, text.data(), length);
    return trap.Failed() ? FALSE : TRUE;
}

BOOL TXWindowDC::DrawImage(int x, int y, const TBgrImage& picture) {
    if (picture.Empty()) return TRUE;
    // FillImage reads Width * Height * 3 bytes without checking, so a short buffer is refused
    // here.
    if (picture.Pixels.size() < size_t(picture.Width) * size_t(picture.Height) * 3) return FALSE;
    // Created without data because Xlib derives bytes_per_line from the width and the 32-bit
    // padding, and the allocation below needs it.
    TXImage image(XCreateImage(FImpl->Dpy, FImpl->View, unsigned(FImpl->Depth), ZPixmap, 0, nullptr,
                               unsigned(picture.Width), unsigned(picture.Height), 32, 0));
    if (!image) return FALSE;
    // Must come from malloc, since XDestroyImage releases the data with free.
    image->data =
        static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(picture.Height)));
    if (!image->data) return FALSE;
    FillImage(*image, picture, FImpl->Format);
    TXErrorTrap trap(FImpl->Dpy);
    XPutImage(FImpl->Dpy, FImpl->Target, FImpl->Gc, image.get(), 0, 0, x, y,
              unsigned(picture.Width), unsigned(picture.Height));
    return trap.Failed() ? FALSE : TRUE;
}
