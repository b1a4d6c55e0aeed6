/*
 * Picks the mode from one character, so "/c" and "-config" both open Setup, while "--gulls" leaves
 * '-' for the default and runs the saver.
 */
#include "app/CommandLine.h"

#include "vcl/core/SysUtils.h"

#include <string_view>

TSaverMode ChooseMode(const std::string& firstArgument) {
    std::string modeSwitch = UpperCase(firstArgument);
    if (modeSwitch.size() < 2) return TSaverMode::Saver;

    modeSwitch.erase(0, 1);
    switch (modeSwitch[0]) {
    case 'P': return TSaverMode::Preview;
    case 'C': return TSaverMode::Setup;
    case 'S': return TSaverMode::Saver;
    case 'A': return TSaverMode::ChangePassword;
    default: return TSaverMode::Saver;
    }
}
