#!/usr/bin/env python3
"""Writes the malformed picture inputs in malformed/ (run from this folder; needs
ImageMagick's convert for the JPEG bases). Every file must make its reader raise
EInvalidGraphic; the extension names the reader: .bmp bitmap file, .dib packed DIB,
.jpg JPEG stream, .form a form's picture framing."""

import os
import struct
import subprocess
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "malformed")


def bmp(width, height, bits=24, colors_used=None, compression=0, planes=1, header_size=40,
        pixels_at=None, palette_entries=None, pixel_bytes=None, signature=b"BM"):
    if colors_used is None:
        colors_used = 0
    if palette_entries is None:
        palette_entries = (colors_used or 256) if bits == 8 else 0
    row = ((abs(width) * bits + 31) // 32) * 4
    if pixel_bytes is None:
        pixel_bytes = row * abs(height)
    if pixels_at is None:
        pixels_at = 14 + header_size + palette_entries * 4
    info = struct.pack("<IiiHHIIiiII", header_size, width, height, planes, bits, compression,
                       pixel_bytes, 2834, 2834, colors_used, 0)
    info += b"\0" * (header_size - len(info)) if header_size > len(info) else b""
    info = info[:header_size] if header_size < 40 else info
    head = signature + struct.pack("<IHHI", 14 + len(info) + palette_entries * 4 + pixel_bytes,
                                   0, 0, pixels_at)
    return head + info + bytes(palette_entries * 4) + bytes(pixel_bytes)


def form(name, stream, count=None, name_length=None):
    name = name.encode()
    return (bytes([len(name) if name_length is None else name_length]) + name +
            struct.pack("<I", len(stream) if count is None else count) + stream)


def jpeg(args):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "base.jpg")
        subprocess.run(["convert"] + args + [path], check=True)
        with open(path, "rb") as f:
            return f.read()


def patch_size(data, width, height):
    """The first frame header (SOF0/SOF2) with another size."""
    data = bytearray(data)
    i = 2
    while i + 9 < len(data):
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            data[i + 5:i + 9] = struct.pack(">HH", height, width)
            return bytes(data)
        i += 2 + length
    raise ValueError("no frame header")


def scan_start(data):
    i = data.index(b"\xff\xda")
    return i + 2 + struct.unpack(">H", data[i + 2:i + 4])[0]


def main():
    os.makedirs(OUT, exist_ok=True)
    good24 = bmp(8, 4)
    good8 = bmp(8, 4, bits=8, colors_used=17)
    files = {
        # bitmap files
        "bmp_zero_length.bmp": b"",
        "bmp_only_signature.bmp": b"BM",
        "bmp_truncated_info_header.bmp": good24[:30],
        "bmp_truncated_pixels.bmp": good24[:-20],
        "bmp_wrong_signature.bmp": bmp(8, 4, signature=b"MB"),
        "bmp_huge_dimensions.bmp": bmp(30000, 30000, pixel_bytes=64),
        "bmp_width_too_large.bmp": bmp(0x7FFFFFFF, 1, pixel_bytes=64),
        "bmp_negative_width.bmp": bmp(-8, 4, pixel_bytes=128),
        "bmp_zero_height.bmp": bmp(8, 0, pixel_bytes=16),
        "bmp_most_negative_height.bmp": bmp(8, -0x80000000, pixel_bytes=16),
        "bmp_16_bit.bmp": bmp(8, 4, bits=16),
        "bmp_32_bit.bmp": bmp(8, 4, bits=32),
        "bmp_4_bit.bmp": bmp(8, 4, bits=4, palette_entries=16),
        "bmp_1_bit.bmp": bmp(8, 4, bits=1, palette_entries=2),
        "bmp_zero_bit.bmp": bmp(8, 4, bits=0),
        "bmp_rle8.bmp": bmp(8, 4, bits=8, colors_used=17, compression=1),
        "bmp_bitfields.bmp": bmp(8, 4, compression=3),
        "bmp_two_planes.bmp": bmp(8, 4, planes=2),
        "bmp_palette_count_300.bmp": bmp(8, 4, bits=8, colors_used=300, palette_entries=17),
        "bmp_palette_count_huge.bmp": bmp(8, 4, bits=8, colors_used=0xFFFFFFFF, palette_entries=17),
        "bmp_palette_beyond_file.bmp": good8[:14 + 40 + 10 * 4],
        "bmp_core_header.bmp": bmp(8, 4, header_size=12),
        "bmp_header_size_beyond_file.bmp": bmp(8, 4, header_size=0x7FFFFFF0)[:14 + 64],
        "bmp_pixels_offset_beyond_file.bmp": bmp(8, 4, pixels_at=0x7FFFFFFF),
        "bmp_pixels_offset_in_header.bmp": bmp(8, 4, pixels_at=20),
        "bmp_pixels_offset_lies_short.bmp": bmp(8, 4, pixels_at=14 + 40 + 64),
        # packed DIBs
        "dib_zero_length.dib": b"",
        "dib_truncated_header.dib": good24[14:40],
        "dib_truncated_pixels.dib": good24[14:-1],
        "dib_8_bit_without_palette.dib": good8[14:14 + 40],
        "dib_huge_dimensions.dib": bmp(20000, 20000, pixel_bytes=32)[14:],
    }

    base = jpeg(["-size", "32x16", "gradient:red-blue", "-quality", "90"])
    start = scan_start(base)
    corrupt = bytearray(base)
    for i in range(start + 4, len(base) - 4, 7):
        corrupt[i] ^= 0x5A
    files.update({
        "jpeg_zero_length.jpg": b"",
        "jpeg_only_soi.jpg": b"\xff\xd8",
        "jpeg_not_a_jpeg.jpg": b"GIF89a" + bytes(64),
        "jpeg_truncated_header.jpg": base[:start // 2],
        "jpeg_truncated_scan.jpg": base[:start + (len(base) - start) // 2],
        "jpeg_no_end_marker.jpg": base[:-2],
        "jpeg_corrupt_scan.jpg": bytes(corrupt),
        "jpeg_huge_dimensions.jpg": patch_size(base, 65000, 65000),
        "jpeg_zero_width.jpg": patch_size(base, 0, 16),
        "jpeg_cmyk.jpg": jpeg(["-size", "16x16", "xc:red", "-colorspace", "CMYK"]),
    })

    stream24 = bmp(4, 2)
    files.update({
        "form_zero_length.form": b"",
        "form_zero_name_length.form": form("", stream24),
        "form_name_beyond_data.form": form("TBitmap", b"", name_length=200)[:9],
        "form_no_count.form": b"\x07TBitmap\x10\x00",
        "form_count_beyond_data.form": form("TBitmap", stream24, count=len(stream24) + 1),
        "form_count_huge.form": form("TJPEGImage", base, count=0xFFFFFFFF),
        "form_count_short.form": form("TBitmap", stream24, count=len(stream24) - 8),
        "form_count_zero_bitmap.form": form("TBitmap", b""),
        "form_count_zero_jpeg.form": form("TJPEGImage", b""),
        "form_unknown_class.form": form("TIcon", stream24),
        "form_lower_case_class.form": form("tbitmap", stream24),
        "form_class_swapped.form": form("TJPEGImage", stream24),
        "form_jpeg_corrupt_scan.form": form("TJPEGImage", bytes(corrupt)),
        "form_bitmap_16_bit.form": form("TBitmap", bmp(4, 2, bits=16)),
    })

    for name in os.listdir(OUT):
        os.remove(os.path.join(OUT, name))
    for name, data in sorted(files.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(files)} files in {OUT}")


if __name__ == "__main__":
    main()
