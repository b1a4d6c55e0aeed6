#pragma once
// What the desktop tests share: a private folder, window ids as daemons write them, files
// read whole, and the wait for the scene in a captured picture.

#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// Start-up decodes the pictures and the sound; a loaded machine may take a while.
inline constexpr auto kDrawDeadline = std::chrono::seconds(20);
// Bound for the wait on the end only; the time it took is checked separately.
inline constexpr auto kEndDeadline = std::chrono::seconds(5);
// A daemon's SIGTERM ends the saver in order within a second. A sanitized build also scans
// its whole heap for leaks on the way out (about a second more on a busy machine).
#ifdef OSTRELLE_SANITIZED_PROGRAM
inline constexpr auto kOrderlyEnd = std::chrono::milliseconds(3000);
#else
inline constexpr auto kOrderlyEnd = std::chrono::milliseconds(1000);
#endif

inline const std::string Program = OSTRELLE_EXECUTABLE;

// A private folder, removed with the object.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

// "0x1a00003", as XScreenSaver writes a window id.
std::string Hex(unsigned long value);

std::string ReadText(const std::filesystem::path& path);

// A sanitized program reads its leak suppressions from a file named in LSAN_OPTIONS, which
// may lie in a folder another user cannot read (a clone under /root): the options with a
// readable copy of that file in folder. Empty when there are none to hand on.
std::string ReadableLeakOptions(const std::filesystem::path& folder);

// The program's full path on PATH (or in /usr/sbin, /sbin); empty when there is none.
std::string ProgramPath(const std::string& name);

// Whom a test's desktop programs run as: the test's own user, or "nobody" when the test runs
// as root (the daemons and sway refuse root).
struct TSessionUser {
    uid_t Uid = 0;
    gid_t Gid = 0;
    bool AsNobody = false;
    std::string Problem; // why no such user can be had; empty when there is one

    // The words that put a command in that user's hands: runuser's, or none.
    std::vector<std::string> RunAs() const;
    // Makes path that user's; false when that failed.
    bool HandOver(const std::string& path) const;
};
TSessionUser SessionUser();

// The live (not yet reaped) processes whose parent is pid: the saver an idle watch started.
std::vector<pid_t> ChildrenOf(pid_t pid);
// Whether pid names a process that has not ended (a zombie has).
bool ProcessRuns(pid_t pid);

// The lines of text (a last line without its newline counts too).
int CountLines(const std::string& text);

// Waits until capture() shows the scene fitted to an output of width x height, with black
// bars around it; on failure mismatch says what was seen last.
template <typename TCapture>
bool WaitForScene(TCapture capture, int width, int height, std::chrono::milliseconds deadline,
                  std::string& mismatch) {
    return WaitUntil(
        [&] {
            const TImage image = capture();
            if (image.Width != width || image.Height != height) {
                mismatch = "the picture is " + std::to_string(image.Width) + "x" +
                           std::to_string(image.Height);
                return false;
            }
            const TPlace place = SceneFit(width, height);
            mismatch = SceneMismatch(image, place);
            if (mismatch.empty()) mismatch = BarsMismatch(image, place);
            return mismatch.empty();
        },
        deadline);
}
