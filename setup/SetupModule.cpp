// The setup module's entry point: the Qt application, the Setup dialog and its message loop.

#include "OstrelleSetup.h"

#include "ProbePresenterFactory.h"
#include "QtSetupPlatform.h"
#include "SetupApplication.h"
#include "SoftwareDisplay.h"
#include "Spawn.h"
#include "Unit2.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Qt ends the process when it cannot reach a display; Setup mode ends with 0 in every case.
bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int OstrelleRunSetup(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fputs("ostrelle: Setup needs a graphical display (DISPLAY is not set)\n", stderr);
        return 0;
    }
    QApplication application(argc, argv);
    SetSetupApplicationTitle();
    try {
        TProbePresenterFactory presenters;
        SoftwareDisplayDriver displayDriver(presenters);
        TQtSetupPlatform platform([](HWND, const char* operation, const char* file, const char*,
                                     const char* directory,
                                     int) { return ShellOpen(operation, file, directory); });
        TForm2 form2(displayDriver, platform);
        form2.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        // What escapes the dialog's own handlers (its construction, say) is shown as the
        // class library's entry point would, and Setup still ends normally.
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.what());
    }
    return 0;
}
