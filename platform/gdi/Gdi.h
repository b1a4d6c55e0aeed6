#pragma once
// Device contexts: the small set of drawing calls the program makes on a surface or on a
// foreign window. A device context is an object with virtual operations; the free
// functions keep the call sites in the familiar shape (GetPixel(dc, 0, 0), ...).

#include "base/WinTypes.h"
#include "gdi/BgrImage.h"

#include <string_view>

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

class HDC__ {
public:
    virtual ~HDC__() = default;
    virtual COLORREF GetPixel(int x, int y) = 0;
    // Stores the nearest colour the target holds and returns it, or CLR_INVALID off the target.
    virtual COLORREF SetPixel(int x, int y, COLORREF color) = 0;
    virtual int SetBkMode(int mode) = 0;
    virtual COLORREF SetTextColor(COLORREF color) = 0;
    // Top-left of the text at (x, y), in the default system font.
    virtual BOOL TextOut(int x, int y, std::string_view text) = 0;
    // A decoded picture drawn 1:1 with its top-left at (x, y), clipped to the target.
    virtual BOOL DrawImage(int x, int y, const TBgrImage& image) = 0;
};
using HDC = HDC__*;

inline COLORREF GetPixel(HDC dc, int x, int y) { return dc ? dc->GetPixel(x, y) : CLR_INVALID; }
inline COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    return dc ? dc->SetPixel(x, y, c) : CLR_INVALID;
}
inline int SetBkMode(HDC dc, int mode) { return dc ? dc->SetBkMode(mode) : 0; }
inline COLORREF SetTextColor(HDC dc, COLORREF c) { return dc ? dc->SetTextColor(c) : CLR_INVALID; }
inline BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
    if (!dc || !text || length < 0) return FALSE;
    return dc->TextOut(x, y, std::string_view(text, size_t(length)));
}
