#include "MessageBox.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
constexpr UINT kIconError = 0x10; // MB_ICONERROR
constexpr int kOk = 1;            // IDOK

// SDL shows the box from a forked copy of this process and waits for it. That copy shares
// our signal handlers (a SIGTERM would only set its flag), so it is ended outright.
void CloseBoxProcesses() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool ours = false;
        while (std::getline(status, line))
            if (line.rfind("PPid:", 0) == 0) {
                ours = line.substr(line.find_first_not_of(" \t", 5)) == parent;
                break;
            }
        std::error_code ignored;
        if (ours && std::filesystem::read_symlink(entry.path() / "exe", ignored) == self)
            kill(pid_t(std::atoi(name.c_str())), SIGKILL);
    }
}

// Watches dismiss while a box is up, on a thread of its own: the box blocks the caller.
class TBoxWatch {
public:
    explicit TBoxWatch(const std::function<bool()>& dismiss) {
        if (!dismiss) return;
        FThread = std::thread([this, dismiss] {
            std::unique_lock<std::mutex> lock(FMutex);
            while (!FDone) {
                if (dismiss()) {
                    CloseBoxProcesses();
                    return;
                }
                FWake.wait_for(lock, std::chrono::milliseconds(50));
            }
        });
    }
    ~TBoxWatch() {
        if (!FThread.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TBoxWatch(const TBoxWatch&) = delete;
    TBoxWatch& operator=(const TBoxWatch&) = delete;

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};

} // namespace

int ShowMessageBox(SDL_Window* owner, const std::string& text, const std::string& caption,
                   UINT type, const std::function<bool()>& dismiss) {
    const Uint32 flags = (type & 0xF0u) == kIconError ? Uint32(SDL_MESSAGEBOX_ERROR) : 0u;
    if (dismiss && dismiss()) { // already asked to end: nobody is there to read it
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return kOk;
    }
    int shown;
    {
        TBoxWatch watch(dismiss);
        // SDL opens a connection of its own for the box, with or without its video started.
        shown = SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner);
    }
    if (shown != 0) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return kOk;
}
