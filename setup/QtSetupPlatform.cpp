/*
 * Turns Win32-style calls into Qt dialogs that block until the user closes them, and passes shell
 * requests to the launcher given at construction.
 */
#include "setup/QtSetupPlatform.h"

#include "setup/QtColors.h"

#include <QColorDialog>
#include <QMessageBox>

#include <utility>

TQtSetupPlatform::TQtSetupPlatform(TShellExecute shellExecute)
    : FShellExecute(std::move(shellExecute)) {}

int TQtSetupPlatform::MessageBoxA(QWidget* owner, const std::string& text,
                                  const std::string& caption, UINT type) {
    // The type chooses only the icon; OK is the sole button, so IDOK is the answer however the box
    // closes.
    const QMessageBox::Icon icon =
        (type & MB_ICONERROR) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner);
    box.exec();
    return IDOK;
}

bool TQtSetupPlatform::ChooseColorA(QWidget* owner, TColor& color) {
    const QColor chosen = QColorDialog::getColor(ToQColor(color), owner);
    // Cancelling gives an invalid colour, and the caller's colour stays untouched.
    if (!chosen.isValid()) {
        return false;
    }
    color = ToTColor(chosen);
    return true;
}

HINSTANCE TQtSetupPlatform::ShellExecuteA(HWND owner, const char* operation, const char* file,
                                          const char* parameters, const char* directory,
                                          int showCommand) {
    // Calling an empty std::function would throw; 0 falls in the range ShellExecute uses for
    // failure.
    return FShellExecute ? FShellExecute(owner, operation, file, parameters, directory, showCommand)
                         : 0;
}
