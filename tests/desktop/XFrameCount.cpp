/*
 * Counts the pictures that clients send to an X server, through the RECORD extension, and steers
 * windows from a further connection. The constructor starts an asynchronous recording on FData.
 * Its replies wait there until Pictures or PicturesIn processes them, which runs Intercepted and
 * brings FCounts up to date. TXCover ends each change with XSync, so the server has carried it out
 * when the method returns.
 */
#include "tests/desktop/XFrameCount.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char ShmPutImageMinor = 3; // MIT-SHM's ShmPutImage

// Only the two requests are recorded: each one is a picture. Both name their drawable in
// the four bytes after the request's header, in the client's byte order (this machine's).
void Intercepted(char* closure, XRecordInterceptData* data) {
    // The recording also delivers a start-of-data notice, which is no request and must not count.
    if (data->category == XRecordFromClient) {
        auto& counts = *reinterpret_cast<TXFrameCount::TCounts*>(closure);
        ++counts.All;
        // A length of 2 is eight bytes, just enough for the drawable at bytes 4 to 7.
        if (data->data_len >= 2) { // in four-byte units
            uint32_t drawable = 0;
            std::memcpy(&drawable, data->data + 4, sizeof drawable);
            ++counts.ByWindow[drawable];
        }
    }
    // The callback owns the data whatever its category, so this stays outside the condition.
    XRecordFreeData(data);
}

} // namespace

TXFrameCount::TXFrameCount(const std::string& display) {
    FControl = XOpenDisplay(display.c_str());
    // The recording takes this connection over, so creating and disabling the context goes through
    // FControl.
    FData = XOpenDisplay(display.c_str());
    int major = 0, minor = 0;
    if (!FControl || !FData || !XRecordQueryVersion(FControl, &major, &minor)) return;
    XRecordRange* range = XRecordAllocRange();
    if (!range) return;
    range->core_requests.first = X_PutImage;
    range->core_requests.last = X_PutImage;
    int shmMajor = 0, event = 0, error = 0;
    // The server assigns an extension's major opcode at run time. Without MIT-SHM the zeroed
    // extension range stays as it is and core PutImage alone is recorded.
    if (XQueryExtension(FControl, "MIT-SHM", &shmMajor, &event, &error)) {
        range->ext_requests.ext_major.first = static_cast<unsigned char>(shmMajor);
        range->ext_requests.ext_major.last = static_cast<unsigned char>(shmMajor);
        range->ext_requests.ext_minor.first = ShmPutImageMinor;
        range->ext_requests.ext_minor.last = ShmPutImageMinor;
    }
    XRecordClientSpec clients = XRecordAllClients;
    FContext = XRecordCreateContext(FControl, 0, &clients, 1, &range, 1);
    XFree(range);
    // Requests on two connections have no common order: the context must exist before FData names
    // it.
    XSync(FControl, False);
    if (FContext && !XRecordEnableContextAsync(FData, FContext, Intercepted,
                                               reinterpret_cast<char*>(&FCounts))) {
        XRecordFreeContext(FControl, FContext);
        FContext = 0;
    }
}

TXFrameCount::~TXFrameCount() {
    if (FContext) {
        XRecordDisableContext(FControl, FContext);
        XSync(FControl, False);
        XRecordFreeContext(FControl, FContext);
    }
    if (FData) XCloseDisplay(FData);
    if (FControl) XCloseDisplay(FControl);
}

int TXFrameCount::Pictures() {
    if (FContext) XRecordProcessReplies(FData);
    return FCounts.All;
}

int TXFrameCount::PicturesIn(unsigned long window) {
    if (FContext) XRecordProcessReplies(FData);
    // A lookup with find adds no entry for a window without pictures.
    const auto found = FCounts.ByWindow.find(window);
    return found == FCounts.ByWindow.end() ? 0 : found->second;
}

TXCover::TXCover(const std::string& display) {
    FDisplay = XOpenDisplay(display.c_str());
    if (!FDisplay) return;
    const int screen = DefaultScreen(FDisplay);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(FDisplay, screen);
    FWindow = XCreateWindow(
        FDisplay, RootWindow(FDisplay, screen), 0, 0, unsigned(DisplayWidth(FDisplay, screen)),
        unsigned(DisplayHeight(FDisplay, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
}

TXCover::~TXCover() {
    if (FDisplay) XCloseDisplay(FDisplay);
}

void TXCover::Show() {
    XMapRaised(FDisplay, FWindow);
    XSync(FDisplay, False);
}

void TXCover::ShowOver(int x, int y, int width, int height) {
    // The new geometry stays, so a later Show covers this part again, not the whole screen.
    XMoveResizeWindow(FDisplay, FWindow, x, y, unsigned(width), unsigned(height));
    Show();
}

void TXCover::Hide() { Unmap(FWindow); }

void TXCover::Map(unsigned long window) {
    XMapRaised(FDisplay, window);
    XSync(FDisplay, False);
}

void TXCover::Unmap(unsigned long window) {
    XUnmapWindow(FDisplay, window);
    XSync(FDisplay, False);
}
