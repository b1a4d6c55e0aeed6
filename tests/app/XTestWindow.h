#pragma once
// A plain top-level window on an X server, as a settings dialog hands to a preview, and a
// reader of what it shows. Keeps Xlib's macros out of the test files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TXTestWindow {
public:
    // Connects to display and creates an unmapped width x height window filled with
    // background (0xRRGGBB). Valid() is false when the server cannot be reached.
    TXTestWindow(const std::string& display, int width, int height, uint32_t background);
    ~TXTestWindow();
    TXTestWindow(const TXTestWindow&) = delete;
    TXTestWindow& operator=(const TXTestWindow&) = delete;

    bool Valid() const { return FWindow != 0; }
    unsigned long Id() const { return FWindow; }

    // Maps the window and returns once the server reports it mapped.
    void Map();
    // Destroys the window; its id then names no window.
    void Destroy();
    // The window's pixels as 0xRRGGBB, row by row; empty when they cannot be read.
    std::vector<uint32_t> Pixels() const;

private:
    struct TConnection;
    std::unique_ptr<TConnection> FConnection;
    unsigned long FWindow = 0;
    int FWidth;
    int FHeight;
};
