#include "resources/Resources.h"

#include "resources/ResourceTable.h"

#include <sys/mman.h>
#include <unistd.h>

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

void ReleaseResourcePages(std::span<const uint8_t> data) {
    // Only bytes of a resource: the resources lie in the executable's read-only data, mapped
    // from its file and never written, so the pages dropped come back as they were (other
    // memory dropped so would come back as zeros).
    const bool ours = std::ranges::any_of(EmbeddedResources(), [&](const TResourceEntry& entry) {
        return data.data() >= entry.Data && data.data() + data.size() <= entry.Data + entry.Size;
    });
    if (!ours || data.empty()) return;
    // Only whole pages inside the bytes.
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(data.data()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(data.data()) + data.size()) / page * page;
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}
