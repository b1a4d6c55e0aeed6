#include "resources/Resources.h"

#include "resources/ResourceTable.h"

#include <algorithm>

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Resource names and types match without regard to the case of the ASCII letters only.
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

} // namespace

std::optional<std::span<const uint8_t>> FindResourceData(std::string_view name,
                                                         std::string_view type) {
    for (const TResourceEntry& entry : EmbeddedResources()) {
        if (SameName(entry.Name, name) && SameName(entry.Type, type)) {
            return std::span<const uint8_t>(entry.Data, entry.Size);
        }
    }
    return std::nullopt;
}
