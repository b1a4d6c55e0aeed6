#pragma once
// A headless sway (software rendering, no input devices, no Xwayland) of its own for a test,
// run as "nobody" when the test runs as root (sway refuses root), with a private home and
// runtime folder. Commands (swaymsg, grim, wtype, the saver) run as the same user inside it.

#include "tests/desktop/DesktopSupport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the session's outputs come from.
enum class TSwayOutputs {
    // sway's headless back end: outputs can be added but never taken away (sway 1.7 fails to
    // commit an output turned off there).
    Headless,
    // Each output a window of another headless sway (wlroots' Wayland back end): closing that
    // window unplugs the output, as pulling a monitor's cable would.
    Windows,
};

class TSwaySession {
public:
    // Headless: the first output's mode, "WIDTHxHEIGHT". Windows: the outer sway's output, which
    // the session's outputs share as tiled windows.
    explicit TSwaySession(const std::string& firstMode = "1024x768",
                          TSwayOutputs outputs = TSwayOutputs::Headless, int outputCount = 1);
    ~TSwaySession();
    TSwaySession(const TSwaySession&) = delete;
    TSwaySession& operator=(const TSwaySession&) = delete;

    // Why there is no session (sway missing: the test skips); empty when it runs.
    const std::string& Problem() const { return FProblem; }
    const std::string& Home() const { return FHome; }
    const std::string& RuntimeDir() const { return FRuntime; }

    // The command words that run command as the session's user with its environment (no
    // DISPLAY among it) and the extra NAME=value entries.
    std::vector<std::string> As(const std::vector<std::string>& command,
                                const std::vector<std::string>& extra = {}) const;
    // Runs a command in the session and waits at most 10 s; true when it ends with 0. Its
    // output lands in output when given.
    bool Run(const std::vector<std::string>& command, std::string* output = nullptr) const;
    // swaymsg with these words; its answer.
    std::string Message(const std::vector<std::string>& words) const;
    // The names of the active outputs.
    std::vector<std::string> ActiveOutputs() const;
    // Takes the output away as if its monitor were unplugged (Windows sessions only); true when
    // the outer sway closed its window.
    bool Unplug(const std::string& output) const;
    // Powers the outputs off or on again (Windows sessions only), as swayidle does: the
    // session's sway gets `output * dpms off|on`. sway 1.7 cannot carry that out on a virtual
    // output (its headless, Wayland and X11 back ends refuse to commit an output turned off,
    // and it still answers success), so the outputs are also made to present no frames, as a
    // powered-off monitor's: the outer sway shows an empty workspace in place of their
    // windows. They stay outputs all the while. True when both sways took the commands.
    bool PowerOutputs(bool on) const;
    // How many windows with app_id "ostrelle" the compositor shows.
    int SaverWindows() const;
    // Ends the compositor at once (SIGTERM), as a crash or the end of the session would.
    void EndCompositor() {
        if (FSway) FSway->Terminate(std::chrono::seconds(5));
    }
    // Plugs a keyboard into the seat for the rest of the session (wtype's virtual keyboard,
    // held open): a program started after it takes it on as it starts, as where a keyboard is
    // plugged in, so that a key typed later (Run wtype) reaches the focused window at once;
    // a keyboard new to the seat reaches a program only once it has taken it on. True when
    // the seat shows it.
    bool PlugKeyboard();
    // Whether the focused window is one matching these sway criteria ("[app_id=...]").
    bool Focused(const std::string& criteria) const;
    // The output's picture at its real pixels; empty when grim failed.
    TImage Capture(const std::string& output) const;

    // The saver run from a wrapper that records its pid and exit status, as the session's user.
    std::unique_ptr<TSaverProcess> StartSaver(const std::vector<std::string>& arguments,
                                              const std::string& name = "saver",
                                              const std::vector<std::string>& extra = {}) const;
    // The wrapper's command line for a program that starts the saver itself (swayidle).
    std::string SaverCommand(const std::string& name) const;
    // The saver's pid as the wrapper wrote it (0 until then), and its exit status once ended.
    pid_t SaverPid(const std::string& name) const;
    std::optional<int> SaverStatus(const std::string& name) const;
    std::string Log(const std::string& name) const { return FDir.Path() + "/" + name + ".log"; }

private:
    std::vector<std::string> Environment(const std::vector<std::string>& extra) const;
    // Starts a sway and waits for its sockets and first output, which it records; null, with
    // FProblem set, when it did not come up.
    std::unique_ptr<TSaverProcess> StartSway(const std::string& config,
                                             const std::vector<std::string>& extra,
                                             const std::string& logName);
    TTempDir FDir;
    std::string FHome;
    std::string FRuntime;
    std::string FLeakOptions; // LSAN_OPTIONS for the session's programs, "" where none
    std::string FProblem;
    TSessionUser FUser = SessionUser();
    std::unique_ptr<TSaverProcess> FOuterSway; // Windows sessions: the sway that holds the outputs
    std::string FOuterSocket;
    std::unique_ptr<TSaverProcess> FSway;
    std::unique_ptr<TSaverProcess> FKeyboard; // PlugKeyboard's wtype
    std::string FSwaySocket;
    std::string FWaylandDisplay = "wayland-1";
};

// The output shows the scene drawn at that size within the drawing deadline.
bool ShowsScene(const TSwaySession& session, const std::string& output, int width, int height,
                std::string& mismatch);
// Ends the saver with a signal and waits for the wrapper's note of its exit status.
std::optional<int> EndWith(const TSwaySession& session, int signal, const std::string& name);
