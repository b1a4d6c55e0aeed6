#include "ddraw/pixels/DrawLog.h"

#include <algorithm>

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

void TDrawLog::AddKeyed(uint64_t content, const PixelCopy::TOpaqueSpans& spans, int32_t sourceLeft,
                        int32_t sourceTop, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (FRowStart.empty()) FRowStart.push_back(0);
    const auto firstRow = uint32_t(FRowStart.size() - 1);
    const int32_t sourceRight = sourceLeft + width;
    for (int32_t row = 0; row < height; ++row) {
        const size_t sourceRow = size_t(sourceTop + row);
        for (uint32_t i = spans.RowStart[sourceRow]; i < spans.RowStart[sourceRow + 1]; ++i) {
            const int32_t left = std::max(spans.Spans[i].Begin, sourceLeft);
            const int32_t right = std::min(spans.Spans[i].End, sourceRight);
            if (left < right) FSpans.push_back({left - sourceLeft + x, right - sourceLeft + x});
        }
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

void TDrawLog::Covered(const TDraw& draw, int32_t y, TColumnSpans& spans) const {
    spans.clear();
    if (y < draw.Rect.Top || y >= draw.Rect.Bottom) return;
    if (draw.Kind != TDrawKind::Keyed) {
        spans.push_back({draw.Rect.Left, draw.Rect.Right});
        return;
    }
    const size_t row = draw.FirstRow + size_t(y - draw.Rect.Top);
    spans.assign(FSpans.begin() + FRowStart[row], FSpans.begin() + FRowStart[row + 1]);
}

int32_t TDrawLog::LastDrawAt(int32_t x, int32_t y) const {
    for (size_t i = FDraws.size(); i-- > 0;) {
        const TDraw& draw = FDraws[i];
        if (x < draw.Rect.Left || x >= draw.Rect.Right || y < draw.Rect.Top ||
            y >= draw.Rect.Bottom)
            continue;
        if (draw.Kind != TDrawKind::Keyed) return int32_t(i);
        const size_t row = draw.FirstRow + size_t(y - draw.Rect.Top);
        for (uint32_t span = FRowStart[row]; span < FRowStart[row + 1]; ++span)
            if (x >= FSpans[span].Left && x < FSpans[span].Right) return int32_t(i);
    }
    return -1;
}

bool SameDraw(const TDraw& a, const TDraw& b) {
    return a.Content != 0 && a.Kind == b.Kind && a.Content == b.Content &&
           a.SourceLeft == b.SourceLeft && a.SourceTop == b.SourceTop && a.Rect == b.Rect;
}

void FindDamage(const TDrawLog& now, const TDrawLog& before, const TFrameDamage& olderDamage,
                TFrameDamage& damage, TFrameDamage& recheck) {
    const std::vector<TDraw>& drawsNow = now.Draws();
    const std::vector<TDraw>& drawsBefore = before.Draws();
    const size_t count = std::max(drawsNow.size(), drawsBefore.size());
    // Per draw, whether it is the same in both frames.
    std::vector<bool> same(count, false);
    for (size_t i = 0; i < std::min(drawsNow.size(), drawsBefore.size()); ++i)
        same[i] = SameDraw(drawsNow[i], drawsBefore[i]);

    TColumnSpans decided; // columns a same draw above covers opaquely
    TColumnSpans covered;
    for (int32_t y = 0; y < damage.Height(); ++y) {
        decided.clear();
        TColumnSpans& damaged = damage.Row(y);
        // From the last draw down: a differing draw counts where nothing same lies above it.
        for (size_t i = count; i-- > 0;) {
            if (same[i]) {
                now.Covered(drawsNow[i], y, covered);
                if (drawsNow[i].Kind == TDrawKind::Unknown) continue;
                for (const TColumnSpan& span : covered)
                    ColumnSpans::Add(decided, span.Left, span.Right);
                continue;
            }
            if (i < drawsNow.size()) {
                now.Covered(drawsNow[i], y, covered);
                for (const TColumnSpan& span : covered)
                    ColumnSpans::AddOutside(damaged, span.Left, span.Right, decided);
            }
            if (i < drawsBefore.size()) {
                before.Covered(drawsBefore[i], y, covered);
                for (const TColumnSpan& span : covered)
                    ColumnSpans::AddOutside(damaged, span.Left, span.Right, decided);
            }
        }
        // What no same draw decides and no differing draw reached: as the buffer held it.
        if (y >= olderDamage.Height()) continue;
        for (const TColumnSpan& span : olderDamage.Row(y)) {
            covered.clear();
            ColumnSpans::AddOutside(covered, span.Left, span.Right, decided);
            for (const TColumnSpan& open : covered)
                ColumnSpans::AddOutside(recheck.Row(y), open.Left, open.Right, damaged);
        }
    }
}
