/*
 * Compresses and decompresses whole RGB images in memory through libjpeg, passing one row at a
 * time through a packed three-byte buffer. Both directions follow the library's call order: error
 * handler, create, memory source or destination, settings, start, rows, finish, destroy. Settings
 * moved to the wrong side of a start, header or defaults call are lost or ignored.
 */
#include "JpegFile.h"

#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>

namespace artgen {

std::vector<unsigned char> EncodeJpeg(const ByteImage& image, int quality,
                                      ChromaSampling sampling) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the create call, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer with size 0 makes libjpeg allocate the output itself and enlarge it as needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.Width());
    info.image_height = static_cast<JDIMENSION>(image.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. The call overwrites the other
    // parameters, so quality, sampling and DCT choices follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Huffman tables fitted to the picture: same bytes every run, smaller file.
    info.optimize_coding = TRUE;
    info.dct_method = JDCT_ISLOW;
    // Sampling factors are relative between components. Luma at 2 x 2 against chroma at 1 x 1
    // gives one chroma sample per 2 x 2 pixels; 1 against 1 keeps full chroma.
    const int h = sampling == ChromaSampling::Full444 ? 1 : 2;
    info.comp_info[0].h_samp_factor = h;
    info.comp_info[0].v_samp_factor = h;
    info.comp_info[1].h_samp_factor = info.comp_info[1].v_samp_factor = 1;
    info.comp_info[2].h_samp_factor = info.comp_info[2].v_samp_factor = 1;
    info.write_JFIF_header = TRUE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(image.Width()) * 3);
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < image.Width(); ++x) {
            const Rgb8 p = image.At(x, y);
            row[static_cast<std::size_t>(x) * 3] = p.r;
            row[static_cast<std::size_t>(x) * 3 + 1] = p.g;
            row[static_cast<std::size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // `buffer` and `size` are final only after the finish call has flushed the last data.
    // Destroying the compressor does not release this buffer, hence the separate free.
    std::vector<unsigned char> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

ByteImage DecodeJpeg(const std::vector<unsigned char>& bytes) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from `bytes`, which must stay alive and unchanged until decoding
    // ends.
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) throw std::runtime_error("not a JPEG");
    // Reading the header fills in default output settings, so these overrides come after it and
    // before the start call.
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    // The output dimensions are set by jpeg_start_decompress, so the image cannot be sized
    // earlier.
    ByteImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    std::vector<unsigned char> row(static_cast<std::size_t>(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < image.Width(); ++x)
            image.At(x, y) = {row[static_cast<std::size_t>(x) * 3],
                              row[static_cast<std::size_t>(x) * 3 + 1],
                              row[static_cast<std::size_t>(x) * 3 + 2]};
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

} // namespace artgen
