/*
 * Shows a modal message box with plain Xlib, on a display connection of its own that is closed
 * again at the end. The text is split into lines and turned into 16-bit glyph numbers, the layout
 * is computed once from the font's measures, and the event loop then repaints from that layout and
 * tests clicks against it. The call blocks until a key, the button or the window manager ends the
 * box. It returns false, with no window made, when no display or font can be had.
 */
#include "x11/XMessageBox.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

// Lets unique_ptr close the connection on each way out of ShowXMessageBox, the return without a
// font included.
struct TDisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// A line in the font's 16-bit glyph numbers.
std::vector<XChar2b> GlyphsOf(const std::string& line) {
    // The high byte goes first, as XChar2b has it: 'A' becomes 0x00, 0x41 and the replacement
    // character 0xFF, 0xFD.
    std::vector<XChar2b> glyphs;
    for (const char16_t unit : Utf8ToBmp(line))
        glyphs.push_back(
            {static_cast<unsigned char>(unit >> 8), static_cast<unsigned char>(unit & 0xFF)});
    return glyphs;
}

int WidthOf(XFontStruct* font, const std::vector<XChar2b>& glyphs) {
    return XTextWidth16(font, glyphs.data(), int(glyphs.size()));
}

// Gives at least one line: empty text yields one empty line, and a newline at the end yields an
// empty last line, which takes up height in the layout.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        if (end == std::string::npos) return lines;
        at = end + 1;
    }
}

struct TLayout {
    int Width = 0;
    int Height = 0;
    int TextX = 0;
    int TextY = 0; // the first line's baseline
    int LineHeight = 0;
    XRectangle Button{};
};

using TLines = std::vector<std::vector<XChar2b>>;

TLayout LayOut(XFontStruct* font, const TLines& lines, bool icon) {
    TLayout layout;
    layout.LineHeight = font->ascent + font->descent;
    int textWidth = 0;
    for (const auto& line : lines) textWidth = std::max(textWidth, WidthOf(font, line));
    const int textHeight = layout.LineHeight * int(lines.size());
    layout.TextX = kMargin + (icon ? kIconSize + kMargin : 0);
    const int top = std::max(textHeight, icon ? kIconSize : 0);
    layout.TextY = kMargin + (top - textHeight) / 2 + font->ascent;
    layout.Width = std::max(layout.TextX + textWidth + kMargin, kButtonWidth + 2 * kMargin);
    layout.Width = std::max(layout.Width, 200);
    layout.Height = kMargin + top + kMargin + kButtonHeight + kMargin;
    layout.Button = {short((layout.Width - kButtonWidth) / 2),
                     short(layout.Height - kMargin - kButtonHeight), kButtonWidth, kButtonHeight};
    return layout;
}

// The fallback pixel stands in when the server cannot allocate the colour, so drawing goes on with
// black or white.
unsigned long Colour(Display* display, const char* name, unsigned long fallback) {
    XColor exact{};
    XColor screen{};
    const Colormap map = DefaultColormap(display, DefaultScreen(display));
    return XAllocNamedColor(display, map, name, &screen, &exact) ? screen.pixel : fallback;
}

// Repaints the whole window whatever part was exposed, so it keeps no state between calls but the
// line attributes and foreground left in the GC.
void Draw(Display* display, Window window, GC gc, XFontStruct* font, const TLayout& layout,
          const TLines& lines, bool icon) {
    const int screen = DefaultScreen(display);
    const unsigned long black = BlackPixel(display, screen);
    const unsigned long white = WhitePixel(display, screen);
    XClearWindow(display, window);
    if (icon) {
        XSetForeground(display, gc, Colour(display, "#D42020", black));
        // X measures arcs in 64ths of a degree, so this is the full circle.
        XFillArc(display, window, gc, kMargin, kMargin, kIconSize, kIconSize, 0, 360 * 64);
        XSetForeground(display, gc, white);
        XSetLineAttributes(display, gc, 4, LineSolid, CapRound, JoinRound);
        // The strokes of the cross run between 22 and 34 on both axes, inside the disc that spans
        // 12 to 44.
        constexpr int inset = 10;
        XDrawLine(display, window, gc, kMargin + inset, kMargin + inset,
                  kMargin + kIconSize - inset, kMargin + kIconSize - inset);
        XDrawLine(display, window, gc, kMargin + kIconSize - inset, kMargin + inset,
                  kMargin + inset, kMargin + kIconSize - inset);
        // The button's outline below uses the same GC and needs the thin line back.
        XSetLineAttributes(display, gc, 1, LineSolid, CapButt, JoinMiter);
    }
    XSetForeground(display, gc, black);
    for (size_t i = 0; i < lines.size(); ++i)
        XDrawString16(display, window, gc, layout.TextX, layout.TextY + int(i) * layout.LineHeight,
                      lines[i].data(), int(lines[i].size()));
    const XRectangle& b = layout.Button;
    XSetForeground(display, gc, Colour(display, "#E0E0E0", white));
    XFillRectangle(display, window, gc, b.x, b.y, b.width, b.height);
    XSetForeground(display, gc, black);
    // XDrawRectangle covers one pixel more than the width and height given, so one less keeps the
    // outline on the filled area.
    XDrawRectangle(display, window, gc, b.x, b.y, b.width - 1, b.height - 1);
    const std::vector<XChar2b> ok = GlyphsOf("OK");
    // The baseline is placed so that ascent and descent together are centred: with height 23,
    // ascent 11 and descent 2 it lies 16 below the button's top.
    XDrawString16(display, window, gc, b.x + (b.width - WidthOf(font, ok)) / 2,
                  b.y + (b.height + font->ascent - font->descent) / 2, ok.data(), int(ok.size()));
}

bool Ends(Display* display, const XEvent& event, const TLayout& layout, Atom deleteWindow) {
    switch (event.type) {
    case KeyPress: {
        // XLookupKeysym takes a pointer to a non-const event, hence the copy. Index 0 asks for the
        // key's unshifted symbol, so Shift makes no difference.
        XKeyEvent key = event.xkey;
        const KeySym symbol = XLookupKeysym(&key, 0);
        return symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_space ||
               symbol == XK_Escape;
    }
    case ButtonRelease: {
        const XRectangle& b = layout.Button;
        const int x = event.xbutton.x;
        const int y = event.xbutton.y;
        // The right and bottom edges are exclusive, matching the pixels the button fills.
        return event.xbutton.button == Button1 && x >= b.x && x < b.x + b.width && y >= b.y &&
               y < b.y + b.height;
    }
    // A window manager's close request carries the protocol's atom in the first data word.
    case ClientMessage: return Atom(event.xclient.data.l[0]) == deleteWindow;
    default: (void)display; return false;
    }
}

} // namespace

// Decodes UTF-8 into single 16-bit units, one for each character, since the glyph numbers have no
// room for surrogate pairs. The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
std::u16string Utf8ToBmp(const std::string& text) {
    constexpr char16_t kReplacement = 0xFFFD;
    // A code below the least for its length is an overlong form and is refused: C0 80 decodes to
    // 0, under the 0x80 that two bytes must reach.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000}; // by length
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
        }
        // Length stays 0 for a stray continuation byte or a lead of 0xF8 and up. The bound is
        // tested before the loop reads on, so a sequence cut off by the end of the text is
        // malformed too.
        bool formed = length > 0 && i + length <= text.size();
        for (size_t k = 1; formed && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            formed = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        formed = formed && code >= kLeast[length] && (code < 0xD800 || code > 0xDFFF);
        if (!formed) {
            out.push_back(kReplacement); // the stray byte alone; the next may start a character
            ++i;
            continue;
        }
        // A well-formed character beyond 16 bits becomes one replacement and all its four bytes
        // are skipped, unlike a malformed one, where each stray byte is replaced by itself.
        out.push_back(code > 0xFFFF ? kReplacement : char16_t(code));
        i += length;
    }
    return out;
}

bool ShowXMessageBox(const TXMessageBox& box) {
    const std::unique_ptr<Display, TDisplayCloser> connection(XOpenDisplay(nullptr));
    Display* display = connection.get();
    if (!display) return false;
    // A font indexed by Unicode, so that any text of the program's shows as written; "fixed"
    // (Latin-1) where the server has none.
    XFontStruct* font =
        XLoadQueryFont(display, "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1");
    if (!font) font = XLoadQueryFont(display, "fixed");
    if (!font) return false;
    TLines lines;
    for (const std::string& line : LinesOf(box.Text)) lines.push_back(GlyphsOf(line));
    const TLayout layout = LayOut(font, lines, box.ErrorIcon);

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int x = (DisplayWidth(display, screen) - layout.Width) / 2;
    const int y = (DisplayHeight(display, screen) - layout.Height) / 2;
    const unsigned long face = Colour(display, "#F0F0F0", WhitePixel(display, screen));
    const Window window =
        XCreateSimpleWindow(display, root, x, y, unsigned(layout.Width), unsigned(layout.Height), 0,
                            BlackPixel(display, screen), face);
    XStoreName(display, window, box.Caption.c_str());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // XStoreName sets the older title property, whose encoding is not UTF-8; window managers that
    // know this one prefer it and show the caption's bytes as UTF-8.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(box.Caption.data()),
                    int(box.Caption.size()));
    const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    // Xlib takes data of format 32 as an array of long, which is the size of an Atom, so the
    // address of one serves directly.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
    // Window ids hold for the whole server, so the owner may have been made on another connection.
    if (box.Owner) XSetTransientForHint(display, window, Window(box.Owner));
    // A box of one size, where the user put it.
    XSizeHints* size = XAllocSizeHints();
    // Without memory for the hints the box is still shown, only without its fixed size and
    // position. Equal least and greatest sizes are what tell the window manager not to resize it.
    if (size) {
        size->flags = PPosition | PMinSize | PMaxSize;
        size->x = x;
        size->y = y;
        size->min_width = size->max_width = layout.Width;
        size->min_height = size->max_height = layout.Height;
        XSetWMNormalHints(display, window, size);
        XFree(size);
    }
    // Asks for a message on close; without it a window manager may cut the whole connection, which
    // Xlib by default answers by ending the process.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // The selection precedes the mapping, or the first MapNotify and Expose could be missed: one
    // brings the focus, the other the first drawing.
    XSelectInput(display, window,
                 ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                     StructureNotifyMask);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetFont(display, gc, font->fid);
    XMapRaised(display, window);

    // The focus waits for MapNotify because X answers a focus request for a window that is not
    // viewable with an error. Exposures come in series, and a count of 0 marks the last, so one
    // repaint serves the series.
    for (bool shown = true; shown;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0)
            Draw(display, window, gc, font, layout, lines, box.ErrorIcon);
        else if (event.type == MapNotify)
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        else if (event.type == DestroyNotify || Ends(display, event, layout, deleteWindow))
            shown = false;
    }
    XFreeGC(display, gc);
    XFreeFont(display, font);
    XDestroyWindow(display, window);
    XSync(display, False);
    return true;
}
