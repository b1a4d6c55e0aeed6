#pragma once
// The inner loops of the frame scaler, one row at a time: a source row of 24-bit pixels
// (blue, green, red) scaled across into 32-bit 0xFFRRGGBB words, nearest-pixel or linear, and
// two such rows blended down. The portable loops are the reference; the vector ones must give
// the same words bit for bit, and the fastest this processor runs is picked once.

#include <cstdint>
#include <vector>

namespace ScaleRows {

// For each target column: the byte offsets of the two source pixels it reads, and the second
// one's share of 256 in both 16-bit halves of a word (so a vector loop loads it as is).
struct TColumns {
    std::vector<int32_t> FirstOffset;
    std::vector<int32_t> SecondOffset;
    std::vector<uint32_t> Weight;
    // Columns from here on read the source row's last pixel: a vector loop, which loads four
    // bytes for each 3-byte pixel, must leave them to the portable one.
    int32_t WideEnd = 0;
    // Each aligned group of four columns whose pixels all lie within 16 bytes of the row (any
    // enlargement): where those bytes start, and for each column the byte indexes of its first
    // and second pixel within them (0x80 for the top byte), so that a vector loop fetches the
    // group's pixels with one load and a byte shuffle instead of a gather. Columns
    // [0, GroupEnd) are in such groups; GroupEnd is a multiple of four.
    std::vector<int32_t> GroupStart;
    std::vector<uint8_t> GroupFirst;
    std::vector<uint8_t> GroupSecond;
    int32_t GroupEnd = 0;
};

// Fills the groups of columns from their offsets; sourceBytes is the length of a source row.
void GroupColumns(TColumns& columns, int32_t sourceBytes);

// Target columns [left, right) of one source row scaled across.
using THorizontal = void (*)(const uint8_t* source, const TColumns& columns, int32_t left,
                             int32_t right, uint32_t* target);
// Columns [left, right) of two scaled rows blended, down being the lower row's share of 256.
using TVertical = void (*)(const uint32_t* upper, const uint32_t* lower, uint32_t down,
                           int32_t left, int32_t right, uint32_t* target);

struct TKernels {
    const char* Name;
    THorizontal Linear;
    THorizontal Nearest;
    TVertical Blend;
};

// The portable loops.
const TKernels& Scalar();
// Every set of loops this processor can run, the portable one first.
std::vector<const TKernels*> Available();
// The fastest of them.
const TKernels& Fastest();

} // namespace ScaleRows
