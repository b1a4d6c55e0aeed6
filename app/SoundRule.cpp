#include "SoundRule.h"

#include "CommandLine.h"

#include <algorithm>
#include <string_view>

namespace {

bool HasOption(const std::vector<std::string>& arguments, std::string_view name) {
    return std::any_of(arguments.begin(), arguments.end(), [name](const std::string& argument) {
        std::string_view word = argument;
        if (word.starts_with("--")) word.remove_prefix(2);
        else if (word.starts_with("-")) word.remove_prefix(1);
        else return false;
        return word == name;
    });
}

} // namespace

bool InDaemonWindow(const std::vector<std::string>& arguments, bool daemonWindowVariable) {
    return daemonWindowVariable || HasOption(arguments, "root") ||
           WindowIdArgument(arguments).has_value();
}

bool SoundAsked(const std::vector<std::string>& arguments) { return HasOption(arguments, "sound"); }

bool SoundAllowed(const std::vector<std::string>& arguments, bool daemonWindowVariable) {
    return !InDaemonWindow(arguments, daemonWindowVariable) || SoundAsked(arguments);
}

std::string SoundLockPath(const char* runtimeFolder, const std::string& settingsFolder) {
    if (runtimeFolder && runtimeFolder[0] == '/') return std::string(runtimeFolder) + "/ostrelle-sound.lock";
    if (!settingsFolder.empty()) return settingsFolder + "/sound.lock";
    return {};
}
