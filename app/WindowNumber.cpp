#include "app/WindowNumber.h"

#include "vcl/core/SysUtils.h"

HWND WindowFromNumber(const std::string& text) { return HWND(uint32_t(StrToInt(text))); }

std::optional<HWND> ParseWindowId(const std::string& text) {
    // A daemon writes no sign, space or "$"; such text names no window of its.
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    int32_t value = 0;
    if (!TryStrToInt(text, value) || value == 0) return std::nullopt;
    return HWND(uint32_t(value));
}
