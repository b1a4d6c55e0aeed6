// Another client's windows for bench/saver-unseen.sh, driven one command a line on standard
// input: "window" makes a mapped full-screen window and prints its id (the window a daemon
// hands a saver), "cover" and "uncover" map and unmap an override-redirect window over the
// whole screen, "unmap ID" and "map ID" change another window's map state. Answers "ok".
#include <X11/Xlib.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_cover: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const auto width = unsigned(DisplayWidth(display, screen));
    const auto height = unsigned(DisplayHeight(display, screen));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, screen);
    const Window cover =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        unsigned long id = 0;
        words >> command >> std::hex >> id;
        if (command == "window") {
            const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                                      width, height, 0, 0, 0);
            XMapRaised(display, window);
            XSync(display, False);
            std::printf("0x%lx\n", window);
        } else {
            if (command == "cover") XMapRaised(display, cover);
            if (command == "uncover") XUnmapWindow(display, cover);
            if (command == "unmap") XUnmapWindow(display, Window(id));
            if (command == "map") XMapRaised(display, Window(id));
            XSync(display, False);
            std::printf("ok\n");
        }
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
