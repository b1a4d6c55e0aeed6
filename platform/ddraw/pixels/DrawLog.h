#pragma once
// What was drawn into one buffer of the flip chain for one frame, copy by copy, and from two
// such records which pixels of the new frame may differ from the frame before it. Most of a
// frame is drawn again each tick from the same pixels to the same place (the sky, the rocks,
// a gull that kept still, the same clock text): such a draw changes nothing, and where such a
// draw covers a pixel opaquely, nothing drawn beneath it matters.

#include "ddraw/pixels/FrameDamage.h"
#include "ddraw/pixels/PixelCopy.h"

#include <cstdint>
#include <vector>

enum class TDrawKind : uint8_t {
    Opaque,  // every pixel of the rectangle
    Keyed,   // the pixels of the source's opaque spans only
    Unknown, // somewhere inside the rectangle (a device context's drawing, a lock, a copy
             // from the chain itself): covers nothing opaquely
};

struct TDraw {
    TDrawKind Kind = TDrawKind::Unknown;
    // Which pixels were drawn from: a version of a picture's pixels, or the drawing calls of
    // a device context. Equal versions draw equal pixels; 0 is never equal to anything.
    uint64_t Content = 0;
    int32_t SourceLeft = 0;
    int32_t SourceTop = 0;
    TChangedBand Rect{0, 0, 0, 0}; // on the buffer
    uint32_t FirstRow = 0;         // Keyed: its rows' entries in the log's span index
};

class TDrawLog {
public:
    void Clear();
    void Swap(TDrawLog& other) {
        FDraws.swap(other.FDraws);
        FRowStart.swap(other.FRowStart);
        FSpans.swap(other.FSpans);
    }
    void AddOpaque(uint64_t content, int32_t sourceLeft, int32_t sourceTop, int32_t x, int32_t y,
                   int32_t width, int32_t height);
    // The source's opaque spans, as its copy with the key uses them.
    void AddKeyed(uint64_t content, const PixelCopy::TOpaqueSpans& spans, int32_t sourceLeft,
                  int32_t sourceTop, int32_t x, int32_t y, int32_t width, int32_t height);
    void AddUnknown(uint64_t content, const TChangedBand& rect);

    const std::vector<TDraw>& Draws() const { return FDraws; }
    // The draw's pixels in row y of the buffer, which it must reach: [begin, end). Opaque
    // and Unknown: all of its rectangle's columns there (in whole); Keyed: its opaque
    // columns only.
    void Covered(const TDraw& draw, int32_t y, TColumnSpan& whole, const TColumnSpan*& begin,
                 const TColumnSpan*& end) const {
        if (draw.Kind != TDrawKind::Keyed) {
            whole = {draw.Rect.Left, draw.Rect.Right};
            begin = &whole;
            end = begin + 1;
            return;
        }
        const size_t row = draw.FirstRow + size_t(y - draw.Rect.Top);
        begin = FSpans.data() + FRowStart[row];
        end = FSpans.data() + FRowStart[row + 1];
    }
    // The index of the last draw that put an opaque pixel, or may have put any pixel, at
    // (x, y); -1 when none did. Only the draws listed in among (indexes, ascending) are asked.
    int32_t LastDrawAt(int32_t x, int32_t y, const std::vector<uint32_t>& among) const;
    // The indexes of the draws that reach column x somewhere.
    void DrawsReaching(int32_t x, std::vector<uint32_t>& indexes) const;

private:
    std::vector<TDraw> FDraws;
    std::vector<uint32_t> FRowStart; // per keyed row, its first span in FSpans; one more
    std::vector<TColumnSpan> FSpans; // in buffer columns
};

// Whether two draws put the same pixels in the same place.
bool SameDraw(const TDraw& a, const TDraw& b);

// The pixels of the frame drawn as now (over the frame before last, drawn as beforeLast
// says... see below) that may differ from the frame drawn as before: every pixel where a
// draw differs between the two and no same draw above it covers it opaquely, into damage.
// A pixel no same draw covers opaquely and no differing draw reaches shows what the buffer
// held: it may differ only where the frame before last differed from the one before it
// (olderDamage); those pixels go into recheck, to be compared.
void FindDamage(const TDrawLog& now, const TDrawLog& before, const TFrameDamage& olderDamage,
                TFrameDamage& damage, TFrameDamage& recheck);

// The pixels a draw must still put into a buffer that holds them already elsewhere: the
// buffer holds the frame held logs, drawn over since by drawn's draws before its last one,
// which is the draw in question. Where held's last same draw put a pixel and nothing drawn
// after it (in held, in drawn before the draw) reached it, and outside column staleColumn
// (written after the log, when the frame was flipped), the pixel is the draw's already.
// The rest of the draw's pixels go into stale, row by row (its rows are cleared first);
// false when held has no same draw, and every pixel of the draw is to be copied.
bool StaleColumns(const TDrawLog& held, const TDrawLog& drawn, int32_t staleColumn,
                  TFrameDamage& stale);
