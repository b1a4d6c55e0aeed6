#pragma once
// The test's own X connection: it makes the window a screen-saver daemon would hand over,
// resizes it, lists the top-level windows and reads pixels. Keeps Xlib's macros out of the
// test files.

#include "tests/desktop/SceneCheck.h"

#include <memory>
#include <string>
#include <vector>

class TXSession {
public:
    explicit TXSession(const std::string& display);
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    bool Valid() const { return FDisplay != nullptr; }

    // A mapped top-level width x height window at x, y filled with background (0xRRGGBB);
    // returns once the server reports it mapped.
    unsigned long CreateWindow(int width, int height, uint32_t background, int x = 0, int y = 0);
    void Resize(unsigned long window, int width, int height);
    // Ids of things that are not windows one can draw in.
    unsigned long CreateInputOnlyWindow(int width, int height);
    unsigned long CreatePixmap(int width, int height);
    unsigned long CreateGraphicsContext();
    void DestroyWindow(unsigned long window);
    // The root window's children (top-level windows without a window manager).
    std::vector<unsigned long> TopLevelWindows();
    // Children of the root at x, y (root coordinates) that are mapped, topmost first.
    std::vector<unsigned long> MappedWindowsAt(int x, int y);
    // Where the mapped children of the root are (top-level windows without a window
    // manager), in no particular order.
    std::vector<TPlace> MappedTopLevelPlaces();
    // The names in the window's _NET_WM_STATE: what it asks of a window manager.
    std::vector<std::string> WindowStates(unsigned long window);
    int RootWidth();
    // The window's pixels (0 for the root) as 0xRRGGBB; empty when they cannot be read.
    TImage Capture(unsigned long window);
    // Whether this client could take the keyboard now, i.e. nobody else holds it.
    bool KeyboardFree(unsigned long window);

private:
    struct _XDisplay* FDisplay = nullptr;
    std::vector<struct _XGC*> FGraphicsContexts; // freed with the connection
};
