/*
 * Opens its own connection to an X server, creates a plain window there, and maps it, reads its
 * pixels or destroys it on request. FWindow is 0 when the connection failed or the window has been
 * destroyed, and the methods then do nothing or return an empty list. On destruction the window
 * goes first, and the connection closes afterwards with its owning member.
 */
#include "tests/app/XTestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct TXTestWindow::TConnection {
    Display* Connection = nullptr;
    ~TConnection() {
        if (Connection) XCloseDisplay(Connection);
    }
};

TXTestWindow::TXTestWindow(const std::string& display, int width, int height, uint32_t background)
    : FConnection(std::make_unique<TConnection>()), FWidth(width), FHeight(height) {
    FConnection->Connection = XOpenDisplay(display.c_str());
    Display* connection = FConnection->Connection;
    if (!connection) return;
    FWindow = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, unsigned(width),
                                  unsigned(height), 0, 0, background);
    // Must be selected before Map, which waits for a MapNotify that the server sends only to
    // clients that asked for structure events.
    XSelectInput(connection, FWindow, StructureNotifyMask);
    XSync(connection, False);
}

TXTestWindow::~TXTestWindow() { Destroy(); }

void TXTestWindow::Map() {
    if (!FWindow) return;
    XMapWindow(FConnection->Connection, FWindow);
    XEvent event;
    do {
        // Blocks until an event for this window arrives. Other structure events are taken and
        // dropped until MapNotify comes.
        XWindowEvent(FConnection->Connection, FWindow, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    XSync(FConnection->Connection, False);
}

void TXTestWindow::Destroy() {
    if (!FWindow) return;
    XDestroyWindow(FConnection->Connection, FWindow);
    // Waits until the server has handled the request, so other clients find the id gone once this
    // returns.
    XSync(FConnection->Connection, False);
    FWindow = 0;
}

std::vector<uint32_t> TXTestWindow::Pixels() const {
    std::vector<uint32_t> pixels;
    if (!FWindow) return pixels;
    XImage* image = XGetImage(FConnection->Connection, FWindow, 0, 0, unsigned(FWidth),
                              unsigned(FHeight), AllPlanes, ZPixmap);
    if (!image) return pixels;
    // The mask keeps the low 24 bits, so anything a 32-bit pixel carries above the colour doesn't
    // upset comparisons with 0xRRGGBB.
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}
