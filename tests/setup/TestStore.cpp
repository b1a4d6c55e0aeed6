/*
 * Gives a test its own settings store. The guard object points XDG_CONFIG_HOME at a new temporary
 * folder, and the other functions write or read one registry file below it. That variable is all
 * they share, so a guard must be alive before values are planted or read. Nothing is cached: each
 * read opens and parses the file again and sees what was stored last.
 */
#include "tests/setup/TestStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string RegFilePath() {
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/ostrelle/user.reg";
}

} // namespace

TTempConfigHome::TTempConfigHome() {
    // mkdtemp overwrites the six X characters in place, so pattern is a writable local string that
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "setup-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    FFolder = pattern;
    // An unset variable leaves FPrevious empty, which the destructor needs to tell "unset it
    // again" from "put the old text back".
    if (const char* previous = std::getenv("XDG_CONFIG_HOME")) {
        FPrevious = previous;
    }
    ::setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
}

TTempConfigHome::~TTempConfigHome() {
    if (FPrevious) {
        ::setenv("XDG_CONFIG_HOME", FPrevious->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The overload with an error code reports a failed removal through that code; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

void PlantValues(const std::vector<std::pair<std::string, TRegValue>>& values) {
    TRegFileDocument document = *TRegFileDocument::Parse("REGEDIT4\n\n");
    document.CreateKey(TestSettingsKey);
    for (const auto& [name, value] : values) {
        document.SetValue(TestSettingsKey, name, value);
    }
    const std::filesystem::path path = RegFilePath();
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can read it back.
    std::ofstream(path, std::ios::binary) << document.Serialize();
}

void PlantDwords(uint32_t gulls, uint32_t gammaCycle, uint32_t lowerGamma, uint32_t clockColor,
                 uint32_t showClock, uint32_t playSound) {
    PlantValues({{"NumSeaGull", DwordValue(gulls)},
                 {"GammaCycle", DwordValue(gammaCycle)},
                 {"SetGamma", DwordValue(lowerGamma)},
                 {"ColorClock", DwordValue(clockColor)},
                 {"ShowClock", DwordValue(showClock)},
                 {"PlaySound", DwordValue(playSound)}});
}

std::string StoredFileText() {
    std::ifstream file(RegFilePath(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<TRegValue> StoredValue(const std::string& name) {
    const auto document = TRegFileDocument::Parse(StoredFileText());
    if (!document) {
        return std::nullopt;
    }
    return document->FindValue(TestSettingsKey, name);
}
