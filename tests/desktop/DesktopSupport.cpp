#include "tests/desktop/DesktopSupport.h"

#include <stdlib.h>

#include <algorithm>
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
