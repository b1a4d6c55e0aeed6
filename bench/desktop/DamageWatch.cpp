// damage_watch SECONDS: what the X server reports updated on the screen (the DAMAGE
// extension's raw rectangles on the root window and everything in it) over SECONDS, from
// outside the program that draws: pixels and rectangles per second. Driven by
// bench/saver-damage.sh.

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SECONDS (on $DISPLAY)\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 1;
    }
    const Damage damage =
        XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
    XSync(display, False);
    long long pixels = 0, rectangles = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != eventBase + XDamageNotify) continue;
            const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
            pixels += static_cast<long long>(notice.area.width) * notice.area.height;
            ++rectangles;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        pollfd wait{ConnectionNumber(display), POLLIN, 0};
        poll(&wait, 1,
             int(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) + 1);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    std::printf("%.0f %.0f\n", double(pixels) / seconds, double(rectangles) / seconds);
    return 0;
}
