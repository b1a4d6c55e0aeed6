/*
 * Answers the GPU question from file names in two folders alone; no device is opened, so a node
 * counts whether or not its driver works.
 */
#include "x11/GpuDevice.h"

#include <cctype>
#include <string>
#include <system_error>

namespace {

// A name of the form prefix followed by one or more digits.
bool NumberedName(const std::string& name, const std::string& prefix) {
    // A bare prefix is refused: nvidia0 passes, nvidia and nvidiactl do not.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool HasEntry(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code error;
    // A missing or unreadable folder sets error, which ends the loop and gives false instead of an
    // exception.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (NumberedName(it->path().filename().string(), prefix)) return true;
    return false;
}

} // namespace

bool HasGpuDevice(const std::filesystem::path& devices) {
    return HasEntry(devices / "dri", "renderD") || HasEntry(devices, "nvidia");
}
