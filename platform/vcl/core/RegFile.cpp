/*
 * Reads registry text into sections and entries that keep their raw lines beside the decoded
 * values, so Serialize gives unedited text back byte for byte. Parse joins continued lines and
 * passes each value through ParseValueLine to ParseData; SetValue goes the other way through
 * FormatValueLine and replaces Raw and Value together. Lookups walk the sections in file order,
 * and the last of several duplicates counts. Parsing is all or nothing: one unreadable line gives
 * nullopt for the whole document.
 */
#include "vcl/core/RegFile.h"

#include <cstdio>

namespace {

constexpr std::string_view Header = "REGEDIT4";
// Editors that save UTF-8 may put a byte-order mark first: it is read past and kept.
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

// Folds A to Z only, independent of the locale; bytes of other UTF-8 letters must match exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameRegName(s.substr(0, prefix.size()), prefix);
}

// The -1 for any other character makes the callers reject the whole value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A line's raw bytes (with its line end) and its text (without).
struct TLine {
    // Both views point into the text given to SplitLines and are good only as long as it is.
    std::string_view Raw;
    std::string_view Text;
};

// Cuts after each LF, so the raw parts joined together are the input again. "a\r\nb" gives the
// texts "a" and "b"; a CR in the middle of a line stays in its text. A line end at the very end
// adds no empty line after it.
std::vector<TLine> SplitLines(std::string_view text) {
    std::vector<TLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        TLine line;
        line.Raw = text.substr(start, end - start);
        line.Text = line.Raw;
        if (!line.Text.empty() && line.Text.back() == '\n') {
            line.Text.remove_suffix(1);
        }
        if (!line.Text.empty() && line.Text.back() == '\r') {
            line.Text.remove_suffix(1);
        }
        lines.push_back(line);
        start = end;
    }
    return lines;
}

// Reads a quoted text at s[pos] == '"' with the escapes \\ and \"; pos ends after the quote.
std::optional<std::string> ParseQuoted(std::string_view s, std::size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            // A backslash before any other character, or as the last one, fails the parse: a
            // quoted \n is refused, not read as a line feed.
            if (pos + 1 >= s.size() || (s[pos + 1] != '\\' && s[pos + 1] != '"')) {
                return std::nullopt;
            }
            ++pos;
            out += s[pos];
        } else {
            out += c;
        }
    }
    return std::nullopt; // no closing quote
}

// The inverse of ParseQuoted: C:\a becomes "C:\\a". Line breaks pass through unescaped, so
// SetValue checks the name and FormatValueLine the text beforehand.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

// An empty list is valid and means no bytes, but an empty item is an error, so "01,,02" and "01,"
// both fail. One digit is enough for an item: "a,0b" gives 10 and 11.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view list) {
    std::vector<uint8_t> bytes;
    list = TrimLeft(TrimRight(list));
    if (list.empty()) {
        return bytes;
    }
    while (true) {
        const std::size_t comma = list.find(',');
        // With no comma left, comma is npos and substr takes the whole rest as the last item.
        const std::string_view item = TrimLeft(TrimRight(list.substr(0, comma)));
        if (item.empty() || item.size() > 2) {
            return std::nullopt;
        }
        unsigned byte = 0;
        for (const char c : item) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            byte = byte * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(byte));
        if (comma == std::string_view::npos) {
            return bytes;
        }
        list.remove_prefix(comma + 1);
    }
}

// The data after "=": a quoted text, dword:, hex: or hex(N):.
std::optional<TRegValue> ParseData(std::string_view data) {
    data = TrimRight(data);
    TRegValue value;
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        const auto text = ParseQuoted(data, pos);
        // Blanks after the closing quote were trimmed above; anything else there is an error.
        if (!text || pos != data.size()) {
            return std::nullopt;
        }
        return StringValue(*text);
    }
    if (StartsWithNoCase(data, "dword:")) {
        const std::string_view digits = data.substr(6);
        // Eight hex digits are the most that fit in 32 bits, so number cannot overflow. Fewer are
        // allowed: "dword:10" is 16.
        if (digits.empty() || digits.size() > 8) {
            return std::nullopt;
        }
        uint32_t number = 0;
        for (const char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        return DwordValue(number);
    }
    if (StartsWithNoCase(data, "hex:")) {
        value.Type = REG_BINARY;
        data.remove_prefix(4);
    } else if (StartsWithNoCase(data, "hex(")) {
        const std::size_t close = data.find("):");
        // The type's digits start at index 4, so close == 4 means there are none, and 12 is the
        // limit for eight digits, again 32 bits. In "hex(2):" close is 5 and the type becomes 2.
        if (close == std::string_view::npos || close == 4 || close > 12) {
            return std::nullopt;
        }
        uint32_t type = 0;
        for (const char c : data.substr(4, close - 4)) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                return std::nullopt;
            }
            type = type * 16 + static_cast<uint32_t>(digit);
        }
        value.Type = type;
        data.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseHexBytes(data);
    if (!bytes) {
        return std::nullopt;
    }
    value.Data = std::move(*bytes);
    return value;
}

struct TParsedValue {
    std::string Name;
    TRegValue Value;
};

// The line must not be empty, since front() is taken unchecked; Parse passes only lines that begin
// with a quote or @. An @ leaves Name empty, which stands for the key's default value throughout.
// Blanks are accepted on both sides of the equals sign.
std::optional<TParsedValue> ParseValueLine(std::string_view line) {
    TParsedValue parsed;
    std::size_t pos = 0;
    if (line.front() == '@') {
        pos = 1;
    } else {
        auto name = ParseQuoted(line, pos);
        if (!name) {
            return std::nullopt;
        }
        parsed.Name = std::move(*name);
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
        return std::nullopt;
    }
    auto value = ParseData(TrimLeft(rest.substr(1)));
    if (!value) {
        return std::nullopt;
    }
    parsed.Value = std::move(*value);
    return parsed;
}

// Lets a rewritten line keep its own ending in a file of mixed ones; a last line without an ending
// stays without.
std::string LineEndOf(std::string_view raw) {
    if (raw.ends_with("\r\n")) {
        return "\r\n";
    }
    if (raw.ends_with("\n")) {
        return "\n";
    }
    return {};
}

// Writes everything on one line, without continuations: the bytes 1 and 255 give "01,ff".
std::string HexList(const std::vector<uint8_t>& data) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", data[i]);
        if (i > 0) {
            out += ',';
        }
        out += buffer;
    }
    return out;
}

// Tells whether REG_SZ data can be written as quoted text without loss. That form drops the final
// zero and has to stay on one line, so there must be a zero at the end, none before it, and no
// line break. Other data is written as hex bytes instead.
bool IsPlainString(const TRegValue& value) {
    if (value.Type != REG_SZ || value.Data.empty() || value.Data.back() != 0) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < value.Data.size(); ++i) {
        const uint8_t b = value.Data[i];
        if (b == 0 || b == '\r' || b == '\n') {
            return false;
        }
    }
    return true;
}

// The backslash must follow the prefix directly: A\B is a prefix of A\B\C, but not of A\BC or of
// itself.
bool IsPathPrefix(std::string_view prefix, std::string_view path) {
    return path.size() > prefix.size() && path[prefix.size()] == '\\' &&
           SameRegName(path.substr(0, prefix.size()), prefix);
}

} // namespace

// Stores the least significant byte first, whatever the machine's own order: 0x12345678 becomes 78
// 56 34 12. FormatValueLine reassembles it in the same order.
TRegValue DwordValue(uint32_t value) {
    return {REG_DWORD,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}

// The closing zero is part of the data: "ab" takes three bytes, an empty text one.
TRegValue StringValue(std::string_view text) {
    TRegValue value{REG_SZ, std::vector<uint8_t>(text.begin(), text.end())};
    value.Data.push_back(0);
    return value;
}

bool SameRegName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<TRegFileDocument> TRegFileDocument::Parse(std::string_view text) {
    TRegFileDocument doc;
    // Empty text is a valid document without a header; its empty preamble later tells AddSection
    // to write one.
    if (text.empty()) {
        return doc;
    }
    const std::vector<TLine> lines = SplitLines(text);
    std::string_view first = lines[0].Text;
    if (first.starts_with(Utf8Mark)) {
        first.remove_prefix(Utf8Mark.size());
    }
    // The header must match in case too; only blanks after it are tolerated.
    if (TrimRight(first) != Header) {
        return std::nullopt;
    }
    doc.FPreamble = std::string(lines[0].Raw);
    // The first line decides the line end for everything added later; lines already there keep
    // theirs.
    if (lines[0].Raw.ends_with("\r\n")) {
        doc.FNewline = "\r\n";
    }

    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view content = TrimLeft(TrimRight(lines[i].Text));
        if (content.empty() || content.front() == ';') {
            TEntry other;
            other.Raw = std::string(lines[i].Raw);
            // Comments and blank lines stay with what precedes them: before the first section they
            // join the preamble, after it they become entries with IsValue unset, which lookups
            // skip.
            if (doc.FSections.empty()) {
                doc.FPreamble += other.Raw;
            } else {
                doc.FSections.back().Entries.push_back(std::move(other));
            }
            continue;
        }
        // This tests the untrimmed text, so an indented header is not taken as one and fails at
        // the check further down, as does an indented value.
        if (lines[i].Text.front() == '[') {
            if (content.back() != ']' || content.size() < 3 || content[1] == '-') {
                return std::nullopt; // an empty path, or a deletion, which no store file holds
            }
            TSection section;
            section.HeaderRaw = std::string(lines[i].Raw);
            section.Path = std::string(content.substr(1, content.size() - 2));
            doc.FSections.push_back(std::move(section));
            continue;
        }
        if (doc.FSections.empty() ||
            (lines[i].Text.front() != '"' && lines[i].Text.front() != '@')) {
            return std::nullopt;
        }
        // A value; hex data may go on over lines that end in a backslash.
        TEntry entry;
        entry.IsValue = true;
        entry.Raw = std::string(lines[i].Raw);
        std::string logical(TrimRight(lines[i].Text));
        while (!logical.empty() && logical.back() == '\\') {
            if (++i >= lines.size()) {
                return std::nullopt;
            }
            logical.pop_back();
            entry.Raw += lines[i].Raw;
            logical += TrimLeft(TrimRight(lines[i].Text));
        }
        auto parsed = ParseValueLine(logical);
        if (!parsed) {
            return std::nullopt;
        }
        entry.Name = std::move(parsed->Name);
        entry.Value = std::move(parsed->Value);
        doc.FSections.back().Entries.push_back(std::move(entry));
    }
    return doc;
}

std::string TRegFileDocument::Serialize() const {
    std::string out = FPreamble;
    for (const TSection& section : FSections) {
        out += section.HeaderRaw;
        for (const TEntry& entry : section.Entries) {
            out += entry.Raw;
        }
    }
    return out;
}

// A key also exists when it is merely the parent of a section: [A\B\C] alone makes A and A\B
// exist.
bool TRegFileDocument::KeyExists(std::string_view keyPath) const {
    for (const TSection& section : FSections) {
        if (SameRegName(section.Path, keyPath) || IsPathPrefix(keyPath, section.Path)) {
            return true;
        }
    }
    return false;
}

// Finds the piece that Serialize writes last, as a reference so it can be extended in place.
// Adding a section or entry may move it, so it is not to be kept across one.
std::string& TRegFileDocument::LastRaw() {
    if (!FSections.empty()) {
        TSection& last = FSections.back();
        return last.Entries.empty() ? last.HeaderRaw : last.Entries.back().Raw;
    }
    return FPreamble;
}

void TRegFileDocument::TerminateLine(std::string& raw) const {
    if (raw.empty() || raw.back() == '\n') {
        return;
    }
    // A lone CR already half ends the line; adding CRLF after it would leave "\r\r\n",
    // which no longer parses as one line end.
    raw += raw.back() == '\r' ? std::string("\n") : FNewline;
}

void TRegFileDocument::EnsureEndsWithNewline() { TerminateLine(LastRaw()); }

// Also true when the key is there already; a key that exists only as a parent gets no section
// here.
bool TRegFileDocument::CreateKey(std::string_view keyPath) {
    if (!IsValidKeyPath(keyPath)) {
        return false;
    }
    if (!KeyExists(keyPath)) {
        AddSection(keyPath);
    }
    return true;
}

// Does not look for an existing section or check the path; CreateKey and SetValue do that first.
void TRegFileDocument::AddSection(std::string_view keyPath) {
    if (FPreamble.empty()) {
        FPreamble = std::string(Header) + FNewline + FNewline;
    } else {
        EnsureEndsWithNewline();
        // Sections are set apart by a blank line, as the registry editor writes them.
        const std::string text = Serialize();
        // The second ending covers CRLF files, where a blank line leaves "\r\n\r\n" at the end,
        // and also a CRLF blank line after an LF line.
        if (!text.ends_with("\n\n") && !text.ends_with("\n\r\n")) {
            if (FSections.empty()) {
                FPreamble += FNewline;
            } else {
                TEntry blank;
                blank.Raw = FNewline;
                FSections.back().Entries.push_back(std::move(blank));
            }
        }
    }
    TSection section;
    section.Path = std::string(keyPath);
    section.HeaderRaw = "[" + section.Path + "]" + FNewline;
    FSections.push_back(std::move(section));
}

// A line break would split the written line in two, and the file would no longer parse as meant.
// An empty name passes, as it is the default value.
bool TRegFileDocument::IsValidName(std::string_view name) {
    return name.find_first_of("\r\n") == std::string_view::npos;
}

bool TRegFileDocument::IsValidKeyPath(std::string_view keyPath) {
    // With a leading minus the header would read as a deletion, which Parse refuses, so the saved
    // text could not be loaded again.
    if (keyPath.empty() || keyPath.front() == '-' || !IsValidName(keyPath)) {
        return false;
    }
    // No empty key name: no leading, trailing or doubled backslash.
    return keyPath.front() != '\\' && keyPath.back() != '\\' &&
           keyPath.find("\\\\") == std::string_view::npos;
}

std::optional<TRegValue> TRegFileDocument::FindValue(std::string_view keyPath,
                                                     std::string_view name) const {
    std::optional<TRegValue> found;
    for (const TSection& section : FSections) {
        if (!SameRegName(section.Path, keyPath)) {
            continue;
        }
        for (const TEntry& entry : section.Entries) {
            if (entry.IsValue && SameRegName(entry.Name, name)) {
                // The search goes on after a match, so a later duplicate wins, whether in this
                // section or in a repeated section of the same key.
                found = entry.Value;
            }
        }
    }
    return found;
}

// Rewrites the entry that FindValue would return, or adds one to the key's last section. It does
// not create unknown keys: those give false, as does a name with a line break.
bool TRegFileDocument::SetValue(std::string_view keyPath, std::string_view name,
                                const TRegValue& value) {
    if (!IsValidName(name)) {
        return false;
    }
    TSection* lastSection = nullptr;
    TEntry* effective = nullptr;
    for (TSection& section : FSections) {
        if (!SameRegName(section.Path, keyPath)) {
            continue;
        }
        lastSection = &section;
        for (TEntry& entry : section.Entries) {
            if (entry.IsValue && SameRegName(entry.Name, name)) {
                effective = &entry;
            }
        }
    }
    if (lastSection == nullptr) {
        // A key known only as the parent of a subkey gets a section of its own.
        if (!KeyExists(keyPath) || !IsValidKeyPath(keyPath)) {
            return false;
        }
        // Adding may move the sections in memory, so lastSection is taken only afterwards;
        // effective is still null on this path.
        AddSection(keyPath);
        lastSection = &FSections.back();
    }
    if (effective != nullptr) {
        // The name keeps the spelling it has in the file, even if the caller's differs in case. A
        // value that was continued over several lines becomes one line, since Raw held them all.
        effective->Raw = FormatValueLine(effective->Name, value) + LineEndOf(effective->Raw);
        effective->Value = value;
        return true;
    }

    // The new entry goes right after the last value, so comments and blank lines that close the
    // section stay behind it. With value, comment, value, blank the index is 3; with no values it
    // is 0, directly under the header.
    std::vector<TEntry>& entries = lastSection->Entries;
    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsValue) {
            at = i + 1;
        }
    }
    std::string& before = at == 0 ? lastSection->HeaderRaw : entries[at - 1].Raw;
    // The line before may be the file's last and have no line end, and the new value would then
    // run on from it. This must come before the insert, which can move the entries and leave the
    // reference dangling.
    TerminateLine(before);
    TEntry entry;
    entry.IsValue = true;
    entry.Name = std::string(name);
    entry.Value = value;
    entry.Raw = FormatValueLine(name, value) + FNewline;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return true;
}

// Picks a form that ParseData reads back to the same type and bytes. The dword form holds exactly
// four bytes, so REG_DWORD data of another length is written as typed hex, as is text that
// IsPlainString refuses. The bytes 10 00 00 00 give dword:00000010.
std::string TRegFileDocument::FormatValueLine(std::string_view name, const TRegValue& value) {
    std::string line = name.empty() ? std::string("@") : Quote(name);
    line += '=';
    if (value.Type == REG_DWORD && value.Data.size() == 4) {
        const uint32_t number = uint32_t(value.Data[0]) | (uint32_t(value.Data[1]) << 8) |
                                (uint32_t(value.Data[2]) << 16) | (uint32_t(value.Data[3]) << 24);
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
        line += buffer;
    } else if (IsPlainString(value)) {
        // Leaves out the closing zero, which StringValue adds again on reading.
        line += Quote(std::string_view(reinterpret_cast<const char*>(value.Data.data()),
                                       value.Data.size() - 1));
    } else if (value.Type == REG_BINARY) {
        line += "hex:" + HexList(value.Data);
    } else {
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "hex(%x):", value.Type);
        line += buffer + HexList(value.Data);
    }
    return line;
}
