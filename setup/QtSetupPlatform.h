#pragma once
// The Setup dialog's desktop services on Qt: QMessageBox, QColorDialog, and the shell's
// "open" through a launcher handed in by the module.

#include "setup/SetupPlatform.h"

#include <functional>

class TQtSetupPlatform : public ISetupPlatform {
public:
    using TShellExecute =
        std::function<HINSTANCE(HWND, const char*, const char*, const char*, const char*, int)>;
    explicit TQtSetupPlatform(TShellExecute shellExecute);

    int MessageBoxA(QWidget* owner, const std::string& text, const std::string& caption,
                    UINT type) override;
    bool ChooseColorA(QWidget* owner, TColor& color) override;
    HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file,
                            const char* parameters, const char* directory,
                            int showCommand) override;

private:
    TShellExecute FShellExecute;
};
