/*
 * Holds the process's argument list and converts text to upper case and to 32-bit integers.
 * SetCommandLine replaces one shared list that ParamStr and ParamCount read, so before it runs
 * they give an empty string and 0. TryStrToInt does all the parsing and reports failure by its
 * result, which StrToInt turns into an EConvertError.
 */
#include "vcl/core/SysUtils.h"

#include <cstddef>

namespace {

// The process's arguments are process-wide by nature, like argv itself.
std::vector<std::string>& CommandLine() {
    static std::vector<std::string> arguments;
    return arguments;
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string ConvertErrorText(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

} // namespace

void SetCommandLine(const std::vector<std::string>& arguments) { CommandLine() = arguments; }

std::string ParamStr(int index) {
    const auto& arguments = CommandLine();
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) {
        return {};
    }
    return arguments[static_cast<std::size_t>(index)];
}

int ParamCount() {
    const auto& arguments = CommandLine();
    // The argument at index 0 is not counted: three stored arguments give 2, the highest index
    // ParamStr accepts.
    return arguments.empty() ? 0 : static_cast<int>(arguments.size() - 1);
}

std::string UpperCase(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters pass through
        // intact.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

// Leading spaces are skipped but trailing ones fail; value is written only on success.
bool TryStrToInt(const std::string& text, int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < n && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i < n && (text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Without this check "-" or "0x" would skip the digit loops and convert to 0.
    if (i == n) {
        return false; // no digits at all
    }

    if (hex) {
        // Up to all 32 bits; the sign then negates modulo 2^32 as the class library does.
        uint32_t magnitude = 0;
        for (; i < n; ++i) {
            const int digit = HexDigitValue(text[i]);
            // Above 0x0FFFFFFF the top four bits are in use and another shift would lose them;
            // leading zeros don't count towards this.
            if (digit < 0 || magnitude > 0x0FFFFFFFu) {
                return false;
            }
            magnitude = (magnitude << 4) | static_cast<uint32_t>(digit);
        }
        // "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
        const uint32_t bits = negative ? 0u - magnitude : magnitude;
        value = static_cast<int32_t>(bits);
        return true;
    }

    // Decimal: accumulate the magnitude in 64 bits and check the signed range at each step.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Testing after each digit keeps magnitude far below the 64-bit limit, however long the
        // text; "2147483648" fails here, while "-2147483648" passes.
        if (magnitude > limit) {
            return false;
        }
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int32_t StrToInt(const std::string& text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value)) {
        throw EConvertError(ConvertErrorText(text));
    }
    return value;
}
