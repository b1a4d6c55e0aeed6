/*
 * Keeps the draws of a frame in drawing order and works out from two such records which pixels
 * need attention. A draw's index is its depth: later draws lie on top, so the searches run from
 * the back. Keyed draws also store their opaque columns row by row in two arrays shared by the
 * whole log, which is why these are only appended to, or cleared and swapped together with the
 * draws. Rectangles and spans are half-open and are not clipped to the buffer when logged;
 * FindDamage and StaleColumns limit the rows themselves.
 */
#include "ddraw/pixels/DrawLog.h"

#include <algorithm>
#include <utility>

void TDrawLog::Clear() {
    FDraws.clear();
    FRowStart.clear();
    FSpans.clear();
}

void TDrawLog::AddOpaque(uint64_t content, int32_t sourceLeft, int32_t sourceTop, int32_t x,
                         int32_t y, int32_t width, int32_t height) {
    FDraws.push_back(
        {TDrawKind::Opaque, content, sourceLeft, sourceTop, {x, y, x + width, y + height}, 0});
}

// Clips the source's opaque spans to the copied part and stores them in buffer columns. The rows
// from sourceTop to sourceTop + height must exist in spans.RowStart, including the closing entry.
void TDrawLog::AddKeyed(uint64_t content, const PixelCopy::TOpaqueSpans& spans, int32_t sourceLeft,
                        int32_t sourceTop, int32_t x, int32_t y, int32_t width, int32_t height) {
    // The leading 0 lets row r run from FRowStart[r] to FRowStart[r + 1]. A draw's closing entry
    // is also the next one's start: after a first draw of 3 rows there are 4 entries, and the next
    // FirstRow is 3.
    if (FRowStart.empty()) FRowStart.push_back(0);
    const auto firstRow = uint32_t(FRowStart.size() - 1);
    const int32_t sourceRight = sourceLeft + width;
    for (int32_t row = 0; row < height; ++row) {
        const size_t sourceRow = size_t(sourceTop + row);
        for (uint32_t i = spans.RowStart[sourceRow]; i < spans.RowStart[sourceRow + 1]; ++i) {
            const int32_t left = std::max(spans.Spans[i].Begin, sourceLeft);
            const int32_t right = std::min(spans.Spans[i].End, sourceRight);
            // With sourceLeft 10, width 20 and x 100, a source span 5..15 is clipped to 10..15 and
            // stored as 100..105. Spans wholly outside the copied part are dropped.
            if (left < right) FSpans.push_back({left - sourceLeft + x, right - sourceLeft + x});
        }
        // Written for a row without spans too, or the rows after it would be looked up in the
        // wrong place.
        FRowStart.push_back(uint32_t(FSpans.size()));
    }
    FDraws.push_back({TDrawKind::Keyed,
                      content,
                      sourceLeft,
                      sourceTop,
                      {x, y, x + width, y + height},
                      firstRow});
}

void TDrawLog::AddUnknown(uint64_t content, const TChangedBand& rect) {
    if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
    FDraws.push_back({TDrawKind::Unknown, content, 0, 0, rect, 0});
}

int32_t TDrawLog::LastDrawAt(int32_t x, int32_t y, const std::vector<uint32_t>& among) const {
    // Backwards through the ascending list, so the topmost draw is asked first. A keyed draw that
    // is transparent at this pixel lets the search go on beneath it.
    for (size_t k = among.size(); k-- > 0;) {
        const TDraw& draw = FDraws[among[k]];
        if (x < draw.Rect.Left || x >= draw.Rect.Right || y < draw.Rect.Top ||
            y >= draw.Rect.Bottom)
            continue;
        if (draw.Kind != TDrawKind::Keyed) return int32_t(among[k]);
        const size_t row = draw.FirstRow + size_t(y - draw.Rect.Top);
        for (uint32_t span = FRowStart[row]; span < FRowStart[row + 1]; ++span)
            if (x >= FSpans[span].Left && x < FSpans[span].Right) return int32_t(among[k]);
    }
    return -1;
}

// Tests the column only, giving an ascending list that LastDrawAt can use for any row of column x;
// it must be made anew when the log changes.
void TDrawLog::DrawsReaching(int32_t x, std::vector<uint32_t>& indexes) const {
    indexes.clear();
    for (size_t i = 0; i < FDraws.size(); ++i)
        if (x >= FDraws[i].Rect.Left && x < FDraws[i].Rect.Right) indexes.push_back(uint32_t(i));
}

// FirstRow is left out on purpose: it tells where the spans sit in their own log, and so may
// differ between equal draws.
bool SameDraw(const TDraw& a, const TDraw& b) {
    return a.Content != 0 && a.Kind == b.Kind && a.Content == b.Content &&
           a.SourceLeft == b.SourceLeft && a.SourceTop == b.SourceTop && a.Rect == b.Rect;
}

// Pairs draws by index, so one inserted early makes those after it count as differing, unless the
// draw now at their index happens to be equal. Results are added to what damage and recheck
// already hold; neither is cleared here.
void FindDamage(const TDrawLog& now, const TDrawLog& before, const TFrameDamage& olderDamage,
                TFrameDamage& damage, TFrameDamage& recheck) {
    const std::vector<TDraw>& drawsNow = now.Draws();
    const std::vector<TDraw>& drawsBefore = before.Draws();
    const size_t count = std::max(drawsNow.size(), drawsBefore.size());
    const int32_t height = damage.Height();
    // Per draw, whether it is the same in both frames; and the rows where the set of draws
    // that reach a row changes.
    std::vector<uint8_t> same(count, 0);
    // Starting with 0 and height covers the whole buffer, including rows no draw reaches. For
    // height 480 and one draw over rows -10..50 the breaks are 0, 50 and 480, giving two bands.
    std::vector<int32_t> breaks{0, height};
    for (size_t i = 0; i < count; ++i) {
        if (i < drawsNow.size() && i < drawsBefore.size())
            same[i] = SameDraw(drawsNow[i], drawsBefore[i]) ? 1 : 0;
        for (const std::vector<TDraw>* draws : {&drawsNow, &drawsBefore}) {
            if (i >= draws->size()) continue;
            const TChangedBand& rect = (*draws)[i].Rect;
            breaks.push_back(std::clamp(rect.Top, 0, height));
            breaks.push_back(std::clamp(rect.Bottom, 0, height));
        }
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // A draw of one frame that reaches the rows now looked at, the last draw first.
    struct TReaching {
        const TDrawLog* Log;
        const TDraw* Draw;
        bool Same;
    };
    std::vector<TReaching> reaching;
    TColumnSpans decided; // columns a same draw above covers opaquely
    TColumnSpans open;
    TColumnSpan whole{0, 0};
    const TColumnSpan* begin = nullptr;
    const TColumnSpan* end = nullptr;
    for (size_t b = 0; b + 1 < breaks.size(); ++b) {
        const int32_t first = breaks[b];
        reaching.clear();
        for (size_t i = count; i-- > 0;) {
            // Testing the first row is enough for the band, because each draw's top and bottom is
            // itself a break.
            const auto reaches = [first](const TDraw& draw) {
                return first >= draw.Rect.Top && first < draw.Rect.Bottom;
            };
            if (same[i]) {
                // Only where it covers opaquely does a same draw matter.
                if (drawsNow[i].Kind != TDrawKind::Unknown && reaches(drawsNow[i]))
                    reaching.push_back({&now, &drawsNow[i], true});
                continue;
            }
            // Both draws of a differing pair count: the new one for what it puts there, the old
            // one for what it no longer hides.
            if (i < drawsNow.size() && reaches(drawsNow[i]))
                reaching.push_back({&now, &drawsNow[i], false});
            if (i < drawsBefore.size() && reaches(drawsBefore[i]))
                reaching.push_back({&before, &drawsBefore[i], false});
        }
        for (int32_t y = first; y < breaks[b + 1]; ++y) {
            decided.clear();
            TColumnSpans& damaged = damage.Row(y);
            // From the last draw down: a differing draw counts where nothing same lies above.
            for (const TReaching& draw : reaching) {
                draw.Log->Covered(*draw.Draw, y, whole, begin, end);
                if (draw.Same) {
                    for (; begin != end; ++begin)
                        ColumnSpans::Add(decided, begin->Left, begin->Right);
                } else {
                    // If a same draw above covers columns 10..20 and this one covers 15..30, only
                    // 20..30 is damaged. A same draw further down comes too late to take that
                    // back.
                    for (; begin != end; ++begin)
                        ColumnSpans::AddOutside(damaged, begin->Left, begin->Right, decided);
                }
            }
            // What no same draw decides and no differing draw reached: as the buffer held it.
            if (y >= olderDamage.Height()) continue;
            for (const TColumnSpan& span : olderDamage.Row(y)) {
                open.clear();
                // Two subtractions: with older damage 0..50, decided 10..20 and damaged 20..30,
                // open becomes 0..10 and 20..50, and recheck gets 0..10 and 30..50.
                ColumnSpans::AddOutside(open, span.Left, span.Right, decided);
                for (const TColumnSpan& piece : open)
                    ColumnSpans::AddOutside(recheck.Row(y), piece.Left, piece.Right, damaged);
            }
        }
    }
}

// Finds the last same draw in held, gathers what was drawn over it since, and keeps the part of
// the draw's pixels which that reached. After true, an empty row needs no copying; after false,
// stale is untouched.
bool StaleColumns(const TDrawLog& held, const TDrawLog& drawn, int32_t staleColumn,
                  TFrameDamage& stale) {
    const std::vector<TDraw>& drawnDraws = drawn.Draws();
    if (drawnDraws.empty()) return false;
    const TDraw& draw = drawnDraws.back();
    const std::vector<TDraw>& heldDraws = held.Draws();
    size_t same = heldDraws.size();
    while (same-- > 0)
        if (SameDraw(heldDraws[same], draw)) break;
    // When nothing matches, the last decrement wraps same round to the largest size_t, which this
    // test catches; it also holds for an empty log.
    if (same >= heldDraws.size()) return false;

    // What may have changed the draw's pixels since its same draw put them there.
    const TChangedBand& rect = draw.Rect;
    const auto overlaps = [&rect](const TDraw& other) {
        return other.Rect.Left < rect.Right && other.Rect.Right > rect.Left &&
               other.Rect.Top < rect.Bottom && other.Rect.Bottom > rect.Top;
    };
    std::vector<std::pair<const TDrawLog*, const TDraw*>> after;
    for (size_t i = same + 1; i < heldDraws.size(); ++i)
        if (overlaps(heldDraws[i])) after.emplace_back(&held, &heldDraws[i]);
    // Stops before the last entry, which is the draw in question and must not count as drawn over
    // itself.
    for (size_t i = 0; i + 1 < drawnDraws.size(); ++i)
        if (overlaps(drawnDraws[i])) after.emplace_back(&drawn, &drawnDraws[i]);

    TColumnSpans reached;
    TColumnSpan whole{0, 0};
    const TColumnSpan* begin = nullptr;
    const TColumnSpan* end = nullptr;
    const int32_t top = std::max(rect.Top, 0);
    const int32_t bottom = std::min(rect.Bottom, stale.Height());
    for (int32_t y = top; y < bottom; ++y) {
        stale.Row(y).clear();
        reached.clear();
        if (staleColumn >= rect.Left && staleColumn < rect.Right)
            ColumnSpans::Add(reached, staleColumn, staleColumn + 1);
        for (const auto& [log, other] : after) {
            // Covered may only be asked about rows the draw reaches; for a keyed draw another row
            // would index outside its entries.
            if (y < other->Rect.Top || y >= other->Rect.Bottom) continue;
            log->Covered(*other, y, whole, begin, end);
            // Can stop at the first span beyond the rectangle because a row's spans run from left
            // to right.
            for (; begin != end && begin->Left < rect.Right; ++begin)
                if (begin->Right > rect.Left)
                    ColumnSpans::Add(reached, std::max(begin->Left, rect.Left),
                                     std::min(begin->Right, rect.Right));
        }
        // Nothing touched this row since the same draw, so it stays empty and its pixels are kept.
        if (reached.empty()) continue;
        // Of the draw's own pixels in this row, those something else reached: both lists are
        // sorted and apart, so one pass through both gives them in order.
        drawn.Covered(draw, y, whole, begin, end);
        TColumnSpans& row = stale.Row(y);
        auto other = reached.begin();
        while (begin != end && other != reached.end()) {
            const int32_t left = std::max(begin->Left, other->Left);
            const int32_t right = std::min(begin->Right, other->Right);
            if (left < right) row.push_back({left, right});
            // Moves on from whichever span ends first, as the other may still meet the next one.
            // Draw spans 0..10 and 20..30 against reached 5..25 give 5..10 and 20..25.
            if (begin->Right < other->Right)
                ++begin;
            else
                ++other;
        }
    }
    return true;
}
