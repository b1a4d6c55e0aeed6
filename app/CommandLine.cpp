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

std::optional<std::string> WindowIdArgument(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        for (std::string_view option : {"--window-id", "-window-id"}) {
            if (argument == option) {
                if (i + 1 < arguments.size()) return arguments[i + 1];
                return std::nullopt;
            }
            if (argument.size() > option.size() && argument.starts_with(option) &&
                argument[option.size()] == '=')
                return argument.substr(option.size() + 1);
        }
    }
    return std::nullopt;
}
