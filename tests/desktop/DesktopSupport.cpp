#include "tests/desktop/DesktopSupport.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "ostrelle-desktop-XXXXXX").string();
    if (mkdtemp(pattern.data())) FPath = pattern;
}

TTempDir::~TTempDir() {
    std::error_code ignored;
    if (!FPath.empty()) fs::remove_all(FPath, ignored);
}

std::string Hex(unsigned long value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int CountLines(const std::string& text) {
    const auto newlines = int(std::count(text.begin(), text.end(), '\n'));
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::string ReadableLeakOptions(const fs::path& folder) {
    const char* options = std::getenv("LSAN_OPTIONS");
    if (!options) return {};
    std::string text = options;
    const std::string key = "suppressions=";
    if (const auto at = text.find(key); at != std::string::npos) {
        const auto from = at + key.size();
        const auto to = text.find(':', from);
        const fs::path copy = folder / "lsan.supp";
        std::error_code failed;
        fs::copy_file(text.substr(from, to - from), copy, fs::copy_options::overwrite_existing,
                      failed);
        if (failed) return {};
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write |
                                  fs::perms::group_read | fs::perms::others_read);
        text.replace(from, to == std::string::npos ? std::string::npos : to - from, copy.string());
    }
    return text;
}
