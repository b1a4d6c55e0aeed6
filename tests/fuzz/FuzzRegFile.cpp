// The per-user registry file: parse it as the store loads it, read the six settings as
// LoadSettings does, write them as SaveSettings does, and read the result back.

#include "tests/fuzz/FuzzEntries.h"
#include "vcl/core/RegFile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* Target = "regfile";
constexpr std::string_view SetupKey = "HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup";
constexpr std::array<std::string_view, 6> SettingNames = {"NumSeaGull", "GammaCycle", "SetGamma",
                                                          "ColorClock", "ShowClock",  "PlaySound"};

using FuzzSupport::Check;

// The text between the first "[" that starts a line and the "]" after it: a key the file
// itself names, so that changes also land in sections the fuzzer shaped.
std::optional<std::string> FirstSectionPath(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos) return std::string(line.substr(1, close - 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The first quoted name at the start of a line, taken as it stands (escapes included).
std::optional<std::string> FirstValueName(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > 1 && line.front() == '"') {
            const size_t close = line.find('"', 1);
            if (close != std::string_view::npos) return std::string(line.substr(1, close - 1));
        }
        at = end + 1;
    }
    return std::nullopt;
}

// What ReadInteger does with a stored value: four bytes or fewer of type REG_DWORD.
void ReadLikeTheRegistry(const TRegFileDocument& document, std::string_view name) {
    const auto value = document.FindValue(SetupKey, name);
    if (!value || value->Data.size() > 4 || value->Type != REG_DWORD) return;
    FuzzSupport::TouchAll(value->Data);
}

} // namespace

int FuzzRegFile(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = TRegFileDocument::Parse(text);
    if (!document) return 0;
    Check(document->Serialize() == text, Target, "serialising a parsed file changed it");

    if (document->KeyExists(SetupKey))
        for (const std::string_view name : SettingNames) ReadLikeTheRegistry(*document, name);

    // A change to a key and value the file names, with a text and a binary value shaped by
    // the input; it may fairly be refused (a key path the store would not make).
    const uint32_t seed = FuzzSupport::TouchAll({data, size});
    const std::string tail(text.substr(size > 24 ? size - 24 : 0));
    const auto otherKey = FirstSectionPath(text);
    const auto otherName = FirstValueName(text);
    std::optional<TRegValue> otherValue;
    if (otherKey && otherName) {
        const TRegValue value =
            (seed & 1) ? StringValue(tail) : TRegValue{seed % 13, {tail.begin(), tail.end()}};
        if (document->SetValue(*otherKey, *otherName, value)) otherValue = value;
    }

    // SaveSettings.
    Check(document->CreateKey(SetupKey), Target, "the settings key cannot be made");
    std::array<uint32_t, SettingNames.size()> written{};
    for (size_t i = 0; i < SettingNames.size(); ++i) {
        written[i] = seed + uint32_t(i) * 0x01010101u;
        Check(document->SetValue(SetupKey, SettingNames[i], DwordValue(written[i])), Target,
              "a setting cannot be written");
    }

    // What was written must read back from the text the store would write.
    const std::string saved = document->Serialize();
    const auto reread = TRegFileDocument::Parse(saved);
    if (!reread) FuzzSupport::Fail(Target, "a changed file does not parse again:\n" + saved);
    Check(reread->Serialize() == saved, Target, "serialising the re-read file changed it");
    Check(reread->KeyExists(SetupKey), Target, "the settings key is gone after re-reading");
    for (size_t i = 0; i < SettingNames.size(); ++i)
        Check(reread->FindValue(SetupKey, SettingNames[i]) == DwordValue(written[i]), Target,
              "a written setting reads back differently");
    if (otherValue) {
        const bool overwritten =
            SameRegName(*otherKey, SetupKey) &&
            std::find_if(SettingNames.begin(), SettingNames.end(), [&](std::string_view n) {
                return SameRegName(n, *otherName);
            }) != SettingNames.end();
        if (!overwritten)
            Check(reread->FindValue(*otherKey, *otherName) == otherValue, Target,
                  "a written value reads back differently");
    }
    return 0;
}
