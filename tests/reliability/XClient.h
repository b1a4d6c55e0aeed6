#pragma once
// A plain Xlib client for the command-line tests: a mapped window on one display, whether a
// window id names a window there, the top-level windows with their names, and a Return key
// sent to one of them (to answer a message box); for the keyboard tests, the input focus,
// a keyboard grab and the key presses a window of ours received. Keeps Xlib's macros out of
// the tests.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TXClient {
public:
    explicit TXClient(const std::string& display);
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    bool Valid() const { return FDisplay != nullptr; }
    // A mapped top-level window; 0 on failure.
    unsigned long CreateMappedWindow(int width, int height);
    bool WindowExists(unsigned long window);
    // The window is mapped and all its ancestors are.
    bool Viewable(unsigned long window);
    // The root's children and their names ("" where there is none).
    std::vector<std::pair<unsigned long, std::string>> TopLevelWindows();
    void PressReturn(unsigned long window);

    // A mapped window that notes the key presses it receives (KeyPresses).
    unsigned long CreateKeyWindow(int width, int height);
    // Moves the input focus to the window, as any client may.
    void Focus(unsigned long window);
    // Key presses the window received since it was made.
    int KeyPresses(unsigned long window);
    // An active grab of the whole keyboard for the window; false when the server refused.
    bool GrabKeyboard(unsigned long window);
    void UngrabKeyboard();

private:
    std::string NameOf(unsigned long window);

    struct _XDisplay* FDisplay = nullptr;
    int FKeyPresses = 0;
};
