// The setup module's entry point: the Qt application, the Setup dialog and its message loop.

#include "setup/OstrelleSetup.h"

#include "ddraw/SoftwareDisplay.h"
#include "setup/ProbePresenterFactory.h"
#include "setup/QtSetupPlatform.h"
#include "setup/SetupApplication.h"
#include "setup/ToolkitMessages.h"
#include "setup/Unit2.h"
#include "win32/DisplayLoss.h"
#include "win32/Spawn.h"

#include <QApplication>
#include <QMessageBox>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

// Last: Xlib's macros must not reach the headers above.
#include <X11/Xlib.h>

namespace {

// Qt ends the process when it cannot reach a display; Setup mode ends with 0 in every case,
// so look first and say why there is none. Empty when there is one.
std::string MissingDisplayReason() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (set("QT_QPA_PLATFORM") || set("WAYLAND_DISPLAY")) return {};
    if (!set("DISPLAY")) return "DISPLAY is not set";
    // A server that goes away between connecting and closing ends Setup with one line and 0,
    // not through Xlib's own handler (exit code 1).
    InstallDisplayLossHandler();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::string("cannot open display ") + std::getenv("DISPLAY");
    // Qt's X11 plug-in paints only into true-colour windows of 15 bits or more; on a palette
    // display its painter finds no engine and the dialog falls over.
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    const int kind = DefaultVisual(display, screen)->c_class;
    XCloseDisplay(display);
    if (depth < 15 || (kind != TrueColor && kind != DirectColor))
        return "a display of " + std::to_string(depth) +
               " bits per pixel: the dialog draws in true colour of 15 bits or more";
    return {};
}

// Qt 6 tries only its X11 plug-in unless the session type says Wayland; in a Wayland session
// the dialog opens natively, and through Xwayland only where the compositor does not answer.
// QT_QPA_PLATFORM, when set, still decides.
void PreferWaylandInWaylandSession() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((platform && *platform) || !wayland || !*wayland) return;
    setenv("QT_QPA_PLATFORM", "wayland;xcb", 1);
}

// Qt ends the process with exit(1) when its display connection breaks under the dialog.
// Setup mode ends with 0 in every case, so an exit that comes while the dialog runs ends
// with 0; a normal end passes through untouched.
std::atomic<bool> DialogRunning{false};

void EndWithZeroWhileDialogRuns() {
    if (DialogRunning.load()) std::_Exit(0);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
OstrelleRunSetup(int argc, char** argv, const TSetupResourceFinder& resources) {
    if (const std::string reason = MissingDisplayReason(); !reason.empty()) {
        std::fprintf(stderr, "ostrelle: Setup needs a graphical display (%s)\n", reason.c_str());
        return 0;
    }
    static const bool exitWatched = std::atexit(EndWithZeroWhileDialogRuns) == 0;
    (void)exitWatched;
    struct TRunning {
        TRunning() { DialogRunning.store(true); }
        ~TRunning() { DialogRunning.store(false); }
    } running;
    PreferWaylandInWaylandSession();
    // The display can still go between the look above and Qt's own connection.
    TToolkitMessages toolkitMessages;
    QApplication application(argc, argv);
    toolkitMessages.Started();
    // Qt's Xlib connection hands a lost server to Xlib's own handler (three lines, exit 1).
    InstallDisplayLossHandler();
    SetSetupApplicationTitle();
    try {
        TProbePresenterFactory presenters;
        TSoftwareDisplayDriver displayDriver(presenters);
        TQtSetupPlatform platform([](HWND, const char* operation, const char* file, const char*,
                                     const char* directory,
                                     int) { return ShellOpen(operation, file, directory); });
        TForm2 form2(displayDriver, platform, resources);
        form2.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        // What escapes the dialog's own handlers (its construction, say) is shown as the
        // class library's entry point would, and Setup still ends normally.
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.what());
    }
    return 0;
}
