#pragma once
// The handful of scalar types and records that the rest of the program speaks in.
// Window handles are native X11 window ids (0 = none), so a number passed on the
// command line and a window the program made itself are the same kind of thing.

#include <cstdint>

using BOOL = int32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using UINT = uint32_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;
using HWND = uintptr_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};
    friend bool operator==(const GUID&, const GUID&) = default;
};

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return uint8_t(c); }
constexpr uint8_t GetGValue(COLORREF c) { return uint8_t(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return uint8_t(c >> 16); }
