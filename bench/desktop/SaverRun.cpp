// saver_run: starts one screen saver on a virtual X server and measures it the way a user
// meets it: the time from exec to the first lit pixel on the screen, then, after a settle,
// the CPU time of the saver and of the X server over a span, and the saver's peak resident
// size. The screen is read from the framebuffer file the X server keeps (Xvfb -fbdir), so
// watching it costs the X server nothing. Start the X server with -br -nocursor: a black
// screen until the saver draws.
//
//   saver_run FRAMEBUFFER_FILE XSERVER_PID SETTLE_S SPAN_S -- PROGRAM [ARGS...]
//
// Prints one line: first_frame_ms saver_cpu_% xserver_cpu_% saver_hwm_mb saver_rss_mb end_ms
// (first_frame_ms is -1 when nothing was drawn within 10 s; CPU in % of one core; end_ms is
// the time from SIGTERM to the process reaped, -1 when it had to be killed after 5 s).

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TFramebuffer {
    const uint8_t* Base = nullptr;
    size_t Size = 0;
    size_t PixelOffset = 0;
    uint32_t Height = 0;
    uint32_t BytesPerLine = 0;
};

uint32_t BigEndianAt(const uint8_t* p, size_t offset) {
    return uint32_t(p[offset]) << 24 | uint32_t(p[offset + 1]) << 16 |
           uint32_t(p[offset + 2]) << 8 | uint32_t(p[offset + 3]);
}

// The file is an XWD dump: a header of big-endian words, the colour map, then the pixels.
bool OpenFramebuffer(const char* path, TFramebuffer& fb) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 100) {
        close(fd);
        return false;
    }
    void* map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    fb.Base = static_cast<const uint8_t*>(map);
    fb.Size = size_t(st.st_size);
    const uint32_t headerSize = BigEndianAt(fb.Base, 0);
    fb.Height = BigEndianAt(fb.Base, 5 * 4);
    fb.BytesPerLine = BigEndianAt(fb.Base, 12 * 4);
    const uint32_t colours = BigEndianAt(fb.Base, 19 * 4);
    constexpr size_t XwdColourSize = 12;
    fb.PixelOffset = headerSize + size_t(colours) * XwdColourSize;
    return fb.PixelOffset + size_t(fb.Height) * fb.BytesPerLine <= fb.Size;
}

// Any pixel not black. Every second row is enough for a whole frame and halves the cost.
bool AnyLit(const TFramebuffer& fb) {
    for (uint32_t y = 0; y < fb.Height; y += 2) {
        const uint8_t* row = fb.Base + fb.PixelOffset + size_t(y) * fb.BytesPerLine;
        uint64_t any = 0;
        size_t x = 0;
        for (; x + 8 <= fb.BytesPerLine; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            any |= word;
        }
        for (; x < fb.BytesPerLine; ++x) any |= row[x];
        // The pad byte of 32-bit pixels is not a colour.
        if ((any & 0x00FFFFFF00FFFFFFull) != 0) return true;
    }
    return false;
}

// User plus system clock ticks of a process, or -1 once it is gone.
long long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields 3.. follow the name; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::atoll(field.c_str());
        if (index == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// A "VmHWM:"-style line of /proc/PID/status in MB, or -1.
double StatusMb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7 || std::strcmp(argv[5], "--") != 0) {
        std::fprintf(
            stderr, "usage: %s FRAMEBUFFER_FILE XSERVER_PID SETTLE_S SPAN_S -- PROGRAM [ARGS...]\n",
            argv[0]);
        return 2;
    }
    TFramebuffer fb;
    if (!OpenFramebuffer(argv[1], fb)) {
        std::fprintf(stderr, "cannot read the framebuffer file %s\n", argv[1]);
        return 1;
    }
    const pid_t xserver = pid_t(std::atoi(argv[2]));
    const double settle = std::atof(argv[3]);
    const double span = std::atof(argv[4]);
    if (AnyLit(fb)) {
        std::fprintf(stderr, "the screen is not black before the start\n");
        return 1;
    }

    const TClock::time_point start = TClock::now();
    const pid_t saver = fork();
    if (saver < 0) return 1;
    if (saver == 0) {
        execvp(argv[6], argv + 6);
        _exit(127);
    }
    double firstMs = -1;
    while (TClock::now() - start < std::chrono::seconds(10)) {
        if (AnyLit(fb)) {
            firstMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
            break;
        }
        if (waitpid(saver, nullptr, WNOHANG) == saver) {
            std::fprintf(stderr, "%s ended before drawing\n", argv[6]);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const long long saverBefore = CpuTicks(saver), serverBefore = CpuTicks(xserver);
    const TClock::time_point spanStart = TClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(span));
    const long long saverAfter = CpuTicks(saver), serverAfter = CpuTicks(xserver);
    const double seconds = std::chrono::duration<double>(TClock::now() - spanStart).count();
    const double hwm = StatusMb(saver, "VmHWM:");
    const double rss = StatusMb(saver, "VmRSS:");
    const TClock::time_point termAt = TClock::now();
    kill(saver, SIGTERM);
    int status = 0;
    double endMs = -1;
    // Polled every half millisecond: the end is measured, not only waited for.
    while (TClock::now() - termAt < std::chrono::seconds(5)) {
        if (waitpid(saver, &status, WNOHANG) == saver) {
            endMs = std::chrono::duration<double, std::milli>(TClock::now() - termAt).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (endMs < 0) {
        kill(saver, SIGKILL);
        waitpid(saver, &status, 0);
    }
    if (saverBefore < 0 || saverAfter < 0 || serverBefore < 0 || serverAfter < 0) {
        std::fprintf(stderr, "a process ended during the span\n");
        return 1;
    }
    const double hz = double(sysconf(_SC_CLK_TCK));
    std::printf("%.0f %.2f %.2f %.1f %.1f %.0f\n", firstMs,
                100.0 * double(saverAfter - saverBefore) / hz / seconds,
                100.0 * double(serverAfter - serverBefore) / hz / seconds, hwm, rss, endMs);
    return 0;
}
