#pragma once
// The per-user registry file as text: the registry editor's export format "REGEDIT4".
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\SOFTWARE\Vendor\Product]
//   "Count"=dword:00000007
//   "Name"="text"
//   "Blob"=hex:01,02,03
//   "Other"=hex(2):41,00
//
// Pure functions over text: parsing keeps every line's raw bytes, so serialising gives the
// input back byte for byte, and a change rewrites only the lines of the value it touches.
// Key paths are full paths with the root's name ("HKEY_CURRENT_USER\SOFTWARE\..."); key and
// value names match without regard to ASCII case.

#include "base/WinTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

struct TRegValue {
    DWORD Type = REG_NONE;
    std::vector<uint8_t> Data;
    friend bool operator==(const TRegValue&, const TRegValue&) = default;
};

TRegValue DwordValue(uint32_t value);
TRegValue StringValue(std::string_view text); // REG_SZ: the text and its terminating zero

// True when the two names are equal ignoring the case of ASCII letters.
bool SameRegName(std::string_view a, std::string_view b);

class TRegFileDocument {
public:
    // An empty document; it serialises to "" until something is added.
    TRegFileDocument() = default;

    // nullopt when the text is not a well-formed REGEDIT4 file. An empty text is an empty
    // document (a file that was never written).
    static std::optional<TRegFileDocument> Parse(std::string_view text);
    std::string Serialize() const;

    // A key exists when it has a section or a section of a subkey names it in its path.
    bool KeyExists(std::string_view keyPath) const;
    // Adds an empty section at the end unless the key exists already; false for a path
    // with an empty key name or a line break.
    bool CreateKey(std::string_view keyPath);

    // The value as the registry would see it: the last one of that name in the key's
    // sections (a later line overrides an earlier one, as on import).
    std::optional<TRegValue> FindValue(std::string_view keyPath, std::string_view name) const;
    // Replaces the value's lines, or adds the value after the last value of the key's last
    // section (a key known only from a subkey's path gets a section). False when the key
    // does not exist or the name holds a line break.
    bool SetValue(std::string_view keyPath, std::string_view name, const TRegValue& value);

    // One value's lines as this program writes them (without the line end).
    static std::string FormatValueLine(std::string_view name, const TRegValue& value);

    static bool IsValidName(std::string_view name);
    static bool IsValidKeyPath(std::string_view keyPath);

private:
    struct TEntry {
        std::string Raw;      // the entry's lines exactly as in the file
        bool IsValue = false; // otherwise a blank line or a comment
        std::string Name;     // "" for the key's default value "@"
        TRegValue Value;
    };
    struct TSection {
        std::string HeaderRaw;
        std::string Path;
        std::vector<TEntry> Entries;
    };

    void EnsureEndsWithNewline();
    void TerminateLine(std::string& raw) const;
    void AddSection(std::string_view keyPath);
    std::string& LastRaw();

    std::string FPreamble; // "REGEDIT4" and the blank lines and comments before the first key
    std::vector<TSection> FSections;
    std::string FNewline = "\n"; // the file's own line end, used for lines we add
};
