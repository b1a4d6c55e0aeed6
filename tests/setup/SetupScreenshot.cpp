// Renders the Setup dialog as it looks on a first run (the default settings, gamma
// supported) into a PNG file, on the offscreen platform unless told otherwise.

#include "resources/Resources.h"
#include "setup/SetupApplication.h"
#include "setup/Unit2.h"
#include "tests/setup/SetupFakes.h"
#include "tests/setup/TestStore.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: setup_screenshot OUTPUT.png\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    SetSetupApplicationTitle();
    TTempConfigHome configHome;
    TFakeDisplayDriver driver;
    driver.DirectDraw.Caps2 = DDCAPS2_PRIMARYGAMMA;
    TFakeSetupPlatform platform;
    TForm2 form(driver, platform, FindResourceData);
    form.show();
    if (!QTest::qWaitForWindowActive(&form)) {
        std::fprintf(stderr, "setup_screenshot: the dialog never became active\n");
        return 1;
    }
    if (!form.grab().save(argv[1], "PNG")) {
        std::fprintf(stderr, "setup_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
