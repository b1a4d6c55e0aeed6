#pragma once
// A frame scaled onto a window of another size, nearest-pixel or linear, converted to 32-bit
// 0xFFRRGGBB words on the way. It can redraw just the part of the scaled picture that a band
// of changed source pixels reaches, with exactly the values a whole redraw would give, so
// that a scaled window costs about as little as a 1:1 one when little of the frame changes.

#include "ddraw/pixels/FrameChanges.h"
#include "ddraw/pixels/PixelConvert.h"
#include "ddraw/pixels/ScaleRows.h"

#include <cstdint>
#include <vector>

class TFrameScaler {
public:
    // kernels: the row loops to scale with (tests compare each with the portable ones).
    explicit TFrameScaler(const ScaleRows::TKernels& kernels = ScaleRows::Fastest())
        : FKernels(&kernels) {}
    // The mapping from a source of sourceWidth x sourceHeight onto width x height; kept until
    // it is asked for with other sizes or another filter.
    void Prepare(int32_t sourceWidth, int32_t sourceHeight, int32_t width, int32_t height,
                 bool nearest);
    // Writes every target pixel whose value depends on a source pixel inside band, into
    // target (the top-left of the scaled picture, rows pitch bytes apart), each channel
    // through lookup when one is given. Returns the target rectangle written (empty when
    // the band reaches none).
    TChangedBand Draw(const TFrameView& frame, const TChangedBand& band, uint8_t* target,
                      int32_t pitch, const PixelConvert::TLookup* lookup);
    // The target rectangle Draw writes for band.
    TChangedBand Reach(const TChangedBand& band) const;
    // Writes the target pixels of area (a rectangle of the scaled picture) as Draw does.
    void DrawArea(const TFrameView& frame, const TChangedBand& area, uint8_t* target, int32_t pitch,
                  const PixelConvert::TLookup* lookup);

private:
    // For each target column or row: the first source pixel it reads, the second (the same
    // at the far edge, and for nearest-pixel scaling), and the second one's weight of 256.
    struct TAxis {
        std::vector<int32_t> First;
        std::vector<int32_t> Second;
        std::vector<uint16_t> Weight;
        void Map(int32_t source, int32_t target, bool nearest);
        // The target range [begin, end) that reads any of the source range [begin, end).
        std::pair<int32_t, int32_t> Reaching(int32_t sourceBegin, int32_t sourceEnd) const;
    };

    // A source row scaled across, kept while the next target rows still blend it.
    struct TScaledRow {
        int32_t SourceRow = -1;
        std::vector<uint32_t> Pixels;
    };
    const uint32_t* ScaledRow(const TFrameView& frame, int32_t sourceRow, int32_t keep,
                              int32_t left, int32_t right);

    const ScaleRows::TKernels* FKernels;
    TAxis FColumns;
    ScaleRows::TColumns FColumnReads;
    TScaledRow FScaled[2];
    TAxis FRows;
    int32_t FSourceWidth = -1;
    int32_t FSourceHeight = -1;
    bool FNearest = true;
};
