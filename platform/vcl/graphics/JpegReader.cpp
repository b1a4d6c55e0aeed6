#include "JpegReader.h"

#include "SysUtils.h"

#include <csetjmp>
#include <cstdio>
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

// Where DecodeC puts the picture: called once the size is known, it returns rows of
// width * 3 bytes, or null when the picture is too large or memory is short.
using TAllocate = uint8_t* (*)(void* context, JDIMENSION width, JDIMENSION height);

int DecodeC(const uint8_t* data, size_t size, TAllocate allocate, void* context) {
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
    uint8_t* const pixels = info.output_components == 3
                                ? allocate(context, info.output_width, info.output_height)
                                : nullptr;
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return ErrorTooLarge;
    }
    const size_t pitch = size_t(info.output_width) * 3;
    constexpr int Batch = 16;
    JSAMPROW rows[Batch];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        int count = 0;
        for (; count < Batch && first + JDIMENSION(count) < info.output_height; ++count)
            rows[count] = pixels + (first + JDIMENSION(count)) * pitch;
        jpeg_read_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// The allocation DecodeC asks for, into a TBgrImage. No exception leaves it: DecodeC's
// frame must be left only by returning.
uint8_t* AllocateImage(void* context, JDIMENSION width, JDIMENSION height) {
    auto* image = static_cast<TBgrImage*>(context);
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

[[noreturn]] void Raise(int code) {
    throw EInvalidGraphic("JPEG error #" + std::to_string(code));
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
    if (const int code = DecodeC(stream.data(), stream.size(), AllocateImage, &image)) Raise(code);
    return image;
}

} // namespace JpegReader
