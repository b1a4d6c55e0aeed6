#pragma once
// What the tests see of a saver's frames on an X server: the pictures clients put into
// windows, counted through the RECORD extension (core PutImage and MIT-SHM's ShmPutImage,
// which SDL's window surface sends), and the windows another client puts over the saver or
// takes off the screen. Keeps Xlib's macros out of the test files.

#include <map>
#include <memory>
#include <string>

class TXFrameCount {
public:
    explicit TXFrameCount(const std::string& display);
    ~TXFrameCount();
    TXFrameCount(const TXFrameCount&) = delete;
    TXFrameCount& operator=(const TXFrameCount&) = delete;

    // False where the server has no RECORD extension.
    bool Valid() const { return FContext != 0; }
    // The pictures put into windows since the count began.
    int Pictures();
    // Those put into one window.
    int PicturesIn(unsigned long window);

    // What the recording hands in: the drawable of each picture.
    struct TCounts {
        int All = 0;
        std::map<unsigned long, int> ByWindow;
    };

private:
    struct _XDisplay* FControl = nullptr;
    struct _XDisplay* FData = nullptr;
    unsigned long FContext = 0;
    TCounts FCounts;
};

// Another client's window control: an override-redirect window over the whole screen (no
// window manager moves it), and the map state of any window.
class TXCover {
public:
    explicit TXCover(const std::string& display);
    ~TXCover();
    TXCover(const TXCover&) = delete;
    TXCover& operator=(const TXCover&) = delete;

    bool Valid() const { return FDisplay != nullptr; }
    void Show();
    // Over one part of the screen only.
    void ShowOver(int x, int y, int width, int height);
    void Hide();
    void Map(unsigned long window);
    void Unmap(unsigned long window);

private:
    struct _XDisplay* FDisplay = nullptr;
    unsigned long FWindow = 0;
};
