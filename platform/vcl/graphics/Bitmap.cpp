/*
 * Fills a bitmap from file bytes, a packed DIB or a named resource; FImage is assigned only after
 * a read succeeds, so an exception keeps the old pixels.
 */
#include "vcl/core/SysUtils.h"
#include "vcl/graphics/BmpReader.h"
#include "vcl/graphics/Graphics.h"

void TBitmap::LoadFromStream(std::span<const uint8_t> data) {
    FImage = BmpReader::ReadBitmapFile(data);
}

void TBitmap::LoadFromDib(std::span<const uint8_t> dib) { FImage = BmpReader::ReadDib(dib); }

void TBitmap::LoadFromResourceName(const TResourceFinder& find, std::string_view name) {
    std::optional<std::span<const uint8_t>> dib;
    // An empty finder leaves dib unset and ends as a missing resource.
    if (find) dib = find(name, "BITMAP");
    if (!dib) throw EResNotFound("Resource " + std::string(name) + " not found");
    LoadFromDib(*dib);
}
