#include "WindowNumber.h"

#include "SysUtils.h"

HWND WindowFromNumber(const std::string& text) {
    return HWND(uint32_t(StrToInt(text)));
}
