// saver_end: how long a screen saver takes to end when told to, the way a user's session
// tells it: SIGTERM, after a settle in which it draws. With --window it draws in a window of
// this program's own on $DISPLAY (XSCREENSAVER_WINDOW, as the daemons hand one over), which
// is unmapped just before the signal, as XScreenSaver and xsecurelock do on a key.
//
//   saver_end [--window] SETTLE_MS RUNS -- PROGRAM [ARGS...]
//
// Prints one line: the median and the largest time from the signal to the process's end,
// in ms, over the runs.

#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// One run; the time from the signal to the end in ms, or a negative number on failure.
double RunOnce(char** program, bool inWindow, int settleMs) {
    Display* display = nullptr;
    Window window = 0;
    if (inWindow) {
        // The server may still be busy with the last run's connections going.
        for (int attempt = 0; !display && attempt < 20; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (!display) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!display) return -1;
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                     unsigned(DisplayWidth(display, screen)),
                                     unsigned(DisplayHeight(display, screen)), 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (inWindow) {
            char id[32];
            std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
            setenv("XSCREENSAVER_WINDOW", id, 1);
        }
        execvp(program[0], program);
        _exit(127);
    }
    if (pid < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    if (inWindow) {
        XUnmapWindow(display, window);
        XSync(display, False);
    }
    const auto start = TClock::now();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const double took = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    if (display) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took : -2;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool inWindow = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (inWindow) ++first;
    if (argc < first + 4 || std::strcmp(argv[first + 2], "--") != 0) {
        std::fprintf(stderr, "usage: saver_end [--window] SETTLE_MS RUNS -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const int settleMs = std::atoi(argv[first]);
    const int runs = std::max(1, std::atoi(argv[first + 1]));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double took = RunOnce(argv + first + 3, inWindow, settleMs);
        if (took < 0) {
            std::fprintf(stderr, "saver_end: run %d failed (%s)\n", run + 1,
                         took == -1 ? "no display" : "it did not end with 0");
            return 1;
        }
        times.push_back(took);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f\n", times[times.size() / 2], times.back());
    return 0;
}
