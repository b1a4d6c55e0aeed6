/*
 * Deep-copies a graphic between pictures and makes a bitmap on demand, dropping whatever other
 * graphic was held.
 */
#include "vcl/graphics/Graphics.h"

void TPicture::Assign(const TPicture& source) {
    if (&source == this) return;
    FGraphic = source.FGraphic ? source.FGraphic->Clone() : nullptr;
}

TBitmap& TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get())) return *bitmap;
    auto bitmap = std::make_unique<TBitmap>();
    // Taken before the move, which empties the local pointer.
    TBitmap& made = *bitmap;
    FGraphic = std::move(bitmap);
    return made;
}
