#include "vcl/graphics/JpegReader.h"

#include "vcl/core/SysUtils.h"

#include <csetjmp>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include <jpeglib.h>

namespace JpegReader {

namespace {

// Our own codes, beside libjpeg's message numbers, for streams it reads but we cannot use.
constexpr int ErrorTooLarge = 1000;
constexpr int ErrorColorSpace = 1001;

// libjpeg reports errors by calling error_exit, which must not return. It jumps back to
// the setjmp in the C-style function that called into libjpeg. Those functions (below)
// hold no object with a destructor, so the jump skips no C++ clean-up; the C++ callers
// turn the returned code into an exception afterwards.
struct TJpegErrorTrap {
    jpeg_error_mgr Manager; // first: libjpeg hands back its address
    std::jmp_buf Escape;
    volatile int Code;
};

void TrapError(j_common_ptr info) {
    auto* trap = reinterpret_cast<TJpegErrorTrap*>(info->err);
    trap->Code = info->err->msg_code;
    std::longjmp(trap->Escape, 1);
}

void TrapWarning(j_common_ptr info, int level) {
    if (level < 0) TrapError(info); // corrupt or truncated data: refused, not guessed at
}

void Silence(j_common_ptr) {}

void InstallTrap(jpeg_decompress_struct& info, TJpegErrorTrap& trap) {
    info.err = jpeg_std_error(&trap.Manager);
    trap.Manager.error_exit = TrapError;
    trap.Manager.emit_message = TrapWarning;
    trap.Manager.output_message = Silence;
    trap.Code = 0;
}

bool Usable(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE || space == JCS_YCbCr || space == JCS_RGB;
}

// 0 and the size, or an error code.
int ReadSizeC(const uint8_t* data, size_t size, JDIMENSION* width, JDIMENSION* height) {
    jpeg_decompress_struct info;
    TJpegErrorTrap trap;
    InstallTrap(info, trap);
    jpeg_create_decompress(&info);
    if (setjmp(trap.Escape)) {
        jpeg_destroy_decompress(&info);
        return trap.Code == 0 ? -1 : trap.Code;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const int result = Usable(info.jpeg_color_space) ? 0 : ErrorColorSpace;
    *width = info.image_width;
    *height = info.image_height;
    jpeg_destroy_decompress(&info);
    return result;
}

// Where DecodeC puts the picture. Allocate is called once the size is known and returns
// rows of width * 3 bytes for the whole picture (bandRows = height) or for one band of
// bandRows rows, or null when the picture is too large or memory is short. With bands,
// Emit is called after each band with its first row and its row count (the band's rows
// from the start of the buffer), and a non-zero answer stops the decoding.
struct TDecodeTarget {
    uint8_t* (*Allocate)(void* context, JDIMENSION width, JDIMENSION height, JDIMENSION* bandRows);
    int (*Emit)(void* context, JDIMENSION first, JDIMENSION count);
    void* Context;
};

// DecodeC's code when Emit stopped it.
constexpr int StoppedBySink = -2;

int DecodeC(const uint8_t* data, size_t size, const TDecodeTarget* target) {
    jpeg_decompress_struct info;
    TJpegErrorTrap trap;
    InstallTrap(info, trap);
    jpeg_create_decompress(&info);
    if (setjmp(trap.Escape)) {
        jpeg_destroy_decompress(&info);
        return trap.Code == 0 ? -1 : trap.Code;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!Usable(info.jpeg_color_space)) {
        jpeg_destroy_decompress(&info);
        return ErrorColorSpace;
    }
    info.out_color_space = JCS_EXT_BGR; // the display's byte order, no extra pass
    jpeg_start_decompress(&info);
    JDIMENSION bandRows = 0;
    uint8_t* const pixels =
        info.output_components == 3
            ? target->Allocate(target->Context, info.output_width, info.output_height, &bandRows)
            : nullptr;
    if (!pixels || bandRows == 0) {
        jpeg_destroy_decompress(&info);
        return ErrorTooLarge;
    }
    const bool whole = target->Emit == nullptr;
    const size_t pitch = size_t(info.output_width) * 3;
    constexpr JDIMENSION Batch = 16;
    JSAMPROW rows[Batch];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION room = whole ? Batch : (bandRows < Batch ? bandRows : Batch);
        JDIMENSION count = 0;
        for (; count < room && first + count < info.output_height; ++count)
            rows[count] = pixels + (whole ? first + count : count) * pitch;
        const JDIMENSION read = jpeg_read_scanlines(&info, rows, count);
        if (!whole && read > 0 && target->Emit(target->Context, first, read) != 0) {
            jpeg_destroy_decompress(&info);
            return StoppedBySink;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// 0 when the whole stream decodes, or an error code. The entropy-coded data of every row
// but the last is read and dropped without the inverse transform and the colour
// conversion; the last row is decoded in full. (Skipping to the very end would read
// nothing at all.) Damage shows in the entropy-coded data, so this raises what a full
// decode raises, in a fraction of its time.
int CheckC(const uint8_t* data, size_t size) {
    jpeg_decompress_struct info;
    TJpegErrorTrap trap;
    InstallTrap(info, trap);
    jpeg_create_decompress(&info);
    if (setjmp(trap.Escape)) {
        jpeg_destroy_decompress(&info);
        return trap.Code == 0 ? -1 : trap.Code;
    }
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!Usable(info.jpeg_color_space)) {
        jpeg_destroy_decompress(&info);
        return ErrorColorSpace;
    }
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || info.output_width == 0 || info.output_height == 0 ||
        uint64_t(info.output_width) * info.output_height > MaxPixels) {
        jpeg_destroy_decompress(&info);
        return ErrorTooLarge;
    }
    if (info.output_height > 1) jpeg_skip_scanlines(&info, info.output_height - 1);
    // The one row lives in libjpeg's pool and goes with the decompressor, also on an error.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * 3, 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// The allocation DecodeC asks for, into a TBgrImage. No exception leaves it: DecodeC's
// frame must be left only by returning.
uint8_t* AllocateImage(void* context, JDIMENSION width, JDIMENSION height, JDIMENSION* bandRows) {
    auto* image = static_cast<TBgrImage*>(context);
    *bandRows = height;
    if (width == 0 || height == 0 || uint64_t(width) * height > MaxPixels) return nullptr;
    try {
        image->Pixels.resize(size_t(width) * size_t(height) * 3);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    image->Width = int32_t(width);
    image->Height = int32_t(height);
    return image->Pixels.data();
}

[[noreturn]] void Raise(int code) { throw EInvalidGraphic("JPEG error #" + std::to_string(code)); }

// One band's buffer and the sink it goes to. No exception leaves the callbacks: one the
// sink raises is kept and raised again once DecodeC has returned.
struct TBandContext {
    const TBandSink* Sink;
    TBgrImage Band;
    std::exception_ptr Raised;
};

constexpr JDIMENSION BandRows = 16;

uint8_t* AllocateBand(void* context, JDIMENSION width, JDIMENSION height, JDIMENSION* bandRows) {
    auto* band = static_cast<TBandContext*>(context);
    if (width == 0 || height == 0 || uint64_t(width) * height > MaxPixels) return nullptr;
    try {
        band->Band.Pixels.resize(size_t(width) * BandRows * 3);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    band->Band.Width = int32_t(width);
    *bandRows = BandRows;
    return band->Band.Pixels.data();
}

int EmitBand(void* context, JDIMENSION first, JDIMENSION count) {
    auto* band = static_cast<TBandContext*>(context);
    band->Band.Height = int32_t(count);
    try {
        (*band->Sink)(int32_t(first), band->Band);
    } catch (...) {
        band->Raised = std::current_exception();
        return 1;
    }
    return 0;
}

} // namespace

TJpegSize ReadSize(std::span<const uint8_t> stream) {
    JDIMENSION width = 0, height = 0;
    if (const int code = ReadSizeC(stream.data(), stream.size(), &width, &height)) Raise(code);
    if (width == 0 || height == 0 || uint64_t(width) * height > MaxPixels) Raise(ErrorTooLarge);
    return TJpegSize{int32_t(width), int32_t(height)};
}

TBgrImage Decode(std::span<const uint8_t> stream) {
    TBgrImage image;
    const TDecodeTarget target{AllocateImage, nullptr, &image};
    if (const int code = DecodeC(stream.data(), stream.size(), &target)) Raise(code);
    return image;
}

void Check(std::span<const uint8_t> stream) {
    if (const int code = CheckC(stream.data(), stream.size())) Raise(code);
}

void DecodeInBands(std::span<const uint8_t> stream, const TBandSink& sink) {
    TBandContext band{&sink, {}, nullptr};
    const TDecodeTarget target{AllocateBand, EmitBand, &band};
    const int code = DecodeC(stream.data(), stream.size(), &target);
    if (band.Raised) std::rethrow_exception(band.Raised);
    if (code) Raise(code);
}

} // namespace JpegReader
