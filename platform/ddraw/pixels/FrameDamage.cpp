#include "ddraw/pixels/FrameDamage.h"

#include <algorithm>

namespace {

// Merging rows or spans may send this many pixels more per rectangle, beyond a sixteenth of
// it: a small shape (a gull's old and new place) then goes as one rectangle, not one per row.
constexpr int64_t SmallWaste = 256;
constexpr int32_t MergedGap = 8;

} // namespace

void ColumnSpans::Add(TColumnSpans& spans, int32_t left, int32_t right) {
    if (left >= right) return;
    // The first span that ends at or after left: everything before it stays.
    auto first =
        std::lower_bound(spans.begin(), spans.end(), left,
                         [](const TColumnSpan& span, int32_t x) { return span.Right < x; });
    auto last = first;
    while (last != spans.end() && last->Left <= right) {
        left = std::min(left, last->Left);
        right = std::max(right, last->Right);
        ++last;
    }
    if (first == last) {
        spans.insert(first, TColumnSpan{left, right});
        return;
    }
    *first = {left, right};
    spans.erase(first + 1, last);
}

void ColumnSpans::AddOutside(TColumnSpans& spans, int32_t left, int32_t right,
                             const TColumnSpans& taken) {
    for (const TColumnSpan& span : taken) {
        if (left >= right) return;
        if (span.Right <= left) continue;
        if (span.Left >= right) break;
        Add(spans, left, span.Left);
        left = std::max(left, span.Right);
    }
    Add(spans, left, right);
}

void TFrameDamage::Reset(int32_t width, int32_t height) {
    FWidth = width;
    FHeight = height;
    FRows.resize(size_t(std::max(height, 0)));
    for (TColumnSpans& row : FRows) row.clear(); // keeps each row's room for the next frame
}

void TFrameDamage::SetWhole() {
    for (TColumnSpans& row : FRows) row.assign(1, TColumnSpan{0, FWidth});
}

void TFrameDamage::Add(int32_t y, int32_t left, int32_t right) {
    if (y < 0 || y >= FHeight) return;
    ColumnSpans::Add(FRows[size_t(y)], std::max(left, 0), std::min(right, FWidth));
}

void TFrameDamage::AddRect(const TChangedBand& rect) {
    for (int32_t y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y)
        Add(y, rect.Left, rect.Right);
}

int64_t TFrameDamage::PixelCount() const {
    int64_t count = 0;
    for (const TColumnSpans& row : FRows)
        for (const TColumnSpan& span : row) count += span.Right - span.Left;
    return count;
}

void TFrameDamage::Rectangles(std::vector<TChangedBand>& rects) const {
    rects.clear();
    // The run of rows being merged: its first row, and per span the rectangle so far with
    // the pixels its rows really hold.
    struct TOpen {
        TChangedBand Rect;
        int64_t Pixels;
    };
    std::vector<TOpen> open;
    std::vector<TOpen> grown;
    TColumnSpans row;
    std::vector<int64_t> rowPixels; // the damaged pixels of each span of row
    const auto close = [&] {
        for (const TOpen& piece : open) rects.push_back(piece.Rect);
        open.clear();
    };
    for (int32_t y = 0; y < FHeight; ++y) {
        // Spans a few pixels apart go as one: each rectangle costs the X server a request.
        row.clear();
        rowPixels.clear();
        for (const TColumnSpan& span : FRows[size_t(y)]) {
            if (!row.empty() && span.Left - row.back().Right <= MergedGap) {
                row.back().Right = span.Right;
                rowPixels.back() += span.Right - span.Left;
                continue;
            }
            row.push_back(span);
            rowPixels.push_back(span.Right - span.Left);
        }
        bool joins = !open.empty() && row.size() == open.size();
        if (joins) {
            grown = open;
            for (size_t i = 0; i < row.size() && joins; ++i) {
                TOpen& piece = grown[i];
                piece.Rect.Left = std::min(piece.Rect.Left, row[i].Left);
                piece.Rect.Right = std::max(piece.Rect.Right, row[i].Right);
                piece.Rect.Bottom = y + 1;
                piece.Pixels += rowPixels[i];
                const int64_t area = int64_t(piece.Rect.Right - piece.Rect.Left) *
                                     (piece.Rect.Bottom - piece.Rect.Top);
                joins = (area - piece.Pixels) * 16 <= area + 16 * SmallWaste &&
                        (i == 0 || grown[i - 1].Rect.Right <= piece.Rect.Left);
            }
        }
        if (joins) {
            open.swap(grown);
            continue;
        }
        close();
        for (size_t i = 0; i < row.size(); ++i)
            open.push_back({{row[i].Left, y, row[i].Right, y + 1}, rowPixels[i]});
    }
    close();
}
