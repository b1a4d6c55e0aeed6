#pragma once
// The per-user settings store of a test: a fresh XDG_CONFIG_HOME for each test, and direct
// reads and writes of the registry file under it, so a test can plant damaged values and
// see exactly what was stored.

#include "vcl/core/RegFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* TestSettingsKey =
    "HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup";

class TTempConfigHome {
public:
    TTempConfigHome();
    ~TTempConfigHome();
    TTempConfigHome(const TTempConfigHome&) = delete;
    TTempConfigHome& operator=(const TTempConfigHome&) = delete;

    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;
    std::optional<std::string> FPrevious;
};

// Stores the settings key with exactly these values, replacing any registry file.
void PlantValues(const std::vector<std::pair<std::string, TRegValue>>& values);
// The six values as DWORDs in the fixed order.
void PlantDwords(uint32_t gulls, uint32_t gammaCycle, uint32_t lowerGamma, uint32_t clockColor,
                 uint32_t showClock, uint32_t playSound);

// The value as stored now, nullopt when there is none (or no file).
std::optional<TRegValue> StoredValue(const std::string& name);
// The registry file's text, "" when there is none.
std::string StoredFileText();
