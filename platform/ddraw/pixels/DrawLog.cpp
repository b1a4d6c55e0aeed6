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

int32_t TDrawLog::LastDrawAt(int32_t x, int32_t y, const std::vector<uint32_t>& among) const {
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

void TDrawLog::DrawsReaching(int32_t x, std::vector<uint32_t>& indexes) const {
    indexes.clear();
    for (size_t i = 0; i < FDraws.size(); ++i)
        if (x >= FDraws[i].Rect.Left && x < FDraws[i].Rect.Right) indexes.push_back(uint32_t(i));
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
    const int32_t height = damage.Height();
    // Per draw, whether it is the same in both frames; and the rows where the set of draws
    // that reach a row changes.
    std::vector<uint8_t> same(count, 0);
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
            const auto reaches = [first](const TDraw& draw) {
                return first >= draw.Rect.Top && first < draw.Rect.Bottom;
            };
            if (same[i]) {
                // Only where it covers opaquely does a same draw matter.
                if (drawsNow[i].Kind != TDrawKind::Unknown && reaches(drawsNow[i]))
                    reaching.push_back({&now, &drawsNow[i], true});
                continue;
            }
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
                    for (; begin != end; ++begin)
                        ColumnSpans::AddOutside(damaged, begin->Left, begin->Right, decided);
                }
            }
            // What no same draw decides and no differing draw reached: as the buffer held it.
            if (y >= olderDamage.Height()) continue;
            for (const TColumnSpan& span : olderDamage.Row(y)) {
                open.clear();
                ColumnSpans::AddOutside(open, span.Left, span.Right, decided);
                for (const TColumnSpan& piece : open)
                    ColumnSpans::AddOutside(recheck.Row(y), piece.Left, piece.Right, damaged);
            }
        }
    }
}
