// The program's entry point: the screen-saver command line picks saver, preview, setup or
// change password. Every way out ends with the exit code 0, but for a saver command line
// with a bad option, which ends with 1 before anything starts.

#include "app/CommandLine.h"
#include "app/EntryPoint.h"
#include "app/SaverMode.h"
#include "app/SaverOptions.h"
#include "app/SoundRule.h"
#include "app/StopMode.h"
#include "app/WindowNumber.h"
#include "idle/IdleWatch.h"
#include "resources/Resources.h"
#include "settings/SettingsStore.h"
#include "vcl/app/Application.h"
#include "vcl/app/DisplayServer.h"
#include "vcl/app/Forms.h"
#include "vcl/app/SignalBridge.h"
#include "vcl/core/RegFileStore.h"
#include "vcl/core/SysUtils.h"
#include "win32/LinuxWin32.h"
#include "win32/SessionBus.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    TSignalBridge::IgnoreClosedPipes(); // before anything is written
    // SIGTERM and SIGINT end the program with 0 from here on: at once while nothing needs
    // undoing (and in the modes that hold nothing of the display's), through the saver's
    // close handler once saver mode takes over (RunSaverMode).
    TSignalBridge::EndAtOnceWith("");
    TSignalBridge::InstallForProcess();
    // Before SDL or Qt asks for the session bus: where there is none, they would start one.
    KeepSessionBusFromStarting();

    SetCommandLine(std::vector<std::string>(argv, argv + argc));

    // The saver's options are read before anything starts, so that a bad one applies none. In
    // a daemon's window the sound is off unless an option turns it on.
    TSaverOptions options;
    if (ChooseMode(ParamStr(1)) == TSaverMode::Saver) {
        std::vector<std::string> arguments;
        for (int i = 1; i <= ParamCount(); ++i) arguments.push_back(ParamStr(i));
        std::string error;
        const auto parsed = ParseSaverOptions(arguments, error);
        if (!parsed) {
            std::fprintf(stderr, "ostrelle: %s\n", error.c_str());
            return ExitBadCommandLine;
        }
        if (parsed->Help) {
            std::fputs(SaverUsage().c_str(), stdout);
            return 0;
        }
        options = *parsed;
        if (options.Stop) {
            const char* display = std::getenv("DISPLAY");
            RunStopMode({WaylandSaverLockPath(std::getenv("XDG_RUNTIME_DIR"),
                                              std::getenv("WAYLAND_DISPLAY")),
                         display && display[0]});
            return 0;
        }
        if (options.IdleSeconds) {
            // The saver it starts is this very program, whatever name or path started us, and
            // even after a package upgrade replaced the file.
            TIdleWatchPlan plan;
            plan.IdleSeconds = *options.IdleSeconds;
            plan.Program = "/proc/self/exe";
            plan.SaverArgs =
                SaverArgumentsOfWatcher(std::vector<std::string>(argv + 1, argv + argc));
            plan.WaylandDisplay = std::getenv("WAYLAND_DISPLAY");
            RunIdleWatch(plan);
            return 0;
        }
        if (SilentUnlessAsked(options, std::getenv("XSCREENSAVER_WINDOW") != nullptr))
            SilenceSoundUnlessAsked(options.Settings);
    }

    // The sea sound plays in one saver of the user at a time; without a place for the lock,
    // in none.
    TLinuxWin32::TOptions win32Options;
    win32Options.SoundLockPath = SoundLockPath(std::getenv("XDG_RUNTIME_DIR"),
                                               TRegFileStore::UserFolder(SettingsFolderName));
    TLinuxWin32 win32(Application, std::move(win32Options));
    TEntryHooks hooks;
    hooks.WindowExists = [&win32](HWND window) {
        if (win32.WindowExists(window)) return true;
        // The preview's window is an X11 window; in a session without one (Wayland with
        // no Xwayland) this is the one line that says why nothing was drawn.
        if (!win32.XDisplayAvailable())
            std::fputs("ostrelle: no X display to draw the preview in\n", stderr);
        return false;
    };
    hooks.Resources = FindResourceData;
    hooks.RunSaver = [&win32, &options] {
        // The window to draw in: XScreenSaver's settings preview names it on the command
        // line, the daemon in its variable; an id that names none leaves the saver full screen.
        const char* daemonWindow = std::getenv("XSCREENSAVER_WINDOW");
        std::optional<HWND> target;
        if (options.WindowId)
            target = options.WindowId;
        else if (daemonWindow)
            target = ParseWindowId(daemonWindow);
        // A daemon's window is an X11 window; else a Wayland session is drawn in natively.
        TSaverServer server;
        // A socket a locker handed over (WAYLAND_SOCKET) is a Wayland session too.
        const char* waylandSocket = std::getenv("WAYLAND_SOCKET");
        server.Choice = ChooseDisplayServer(
            options.WindowId.has_value() || daemonWindow,
            waylandSocket && *waylandSocket ? waylandSocket : std::getenv("WAYLAND_DISPLAY"),
            std::getenv("SDL_VIDEODRIVER"));
        if (const char* output = std::getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME"))
            server.OutputName = output;
        server.WaylandLockPath =
            WaylandSaverLockPath(std::getenv("XDG_RUNTIME_DIR"), std::getenv("WAYLAND_DISPLAY"));
        RunSaverMode(win32, options, target, server);
    };
    hooks.ShowException = [](const Exception& error) { Application.ShowException(error); };
    hooks.Argc = argc;
    hooks.Argv = argv;
    return RunEntryPoint(win32, hooks);
}
