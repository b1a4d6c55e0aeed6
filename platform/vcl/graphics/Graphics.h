#pragma once
// Class-library pictures: a graphic (bitmap or JPEG) decoded to the display's pixel
// format, the picture that holds one, the canvas that draws it through a device context,
// and the image component that carries a picture on a form. Unreadable data raises
// EInvalidGraphic (SysUtils.h).

#include "gdi/BgrImage.h"
#include "gdi/Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class TGraphic {
public:
    virtual ~TGraphic() = default;

    // The class name a form stores before the picture's data ("TBitmap", "TJPEGImage").
    virtual std::string ClassName() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    bool Empty() const { return Width() <= 0 || Height() <= 0; }

    // Reads the graphic's own file format: a "BM" bitmap file, a JFIF file.
    virtual void LoadFromStream(std::span<const uint8_t> data) = 0;
    // The same from bytes that outlive the graphic (the program's own resources, linked into
    // it): a graphic that keeps its stream keeps them by reference instead of a copy.
    virtual void LoadFromLastingStream(std::span<const uint8_t> data) { LoadFromStream(data); }
    // The picture in the display's pixel format, decoded first if it is not yet.
    virtual const TBgrImage& Image() = 0;
    // Draws the picture 1:1 into a device context, top-left at (x, y). A graphic that is
    // not decoded yet may decode straight into the context without keeping its pixels.
    virtual void Draw(HDC dc, int32_t x, int32_t y) { dc->DrawImage(x, y, Image()); }
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

protected:
    TGraphic() = default;
    TGraphic(const TGraphic&) = default;
    TGraphic& operator=(const TGraphic&) = default;
};

// Finds a resource's bytes by name and type ("BITMAP"), or nothing; FindResourceData
// (Resources.h) has this shape.
using TResourceFinder = std::function<std::optional<std::span<const uint8_t>>(
    std::string_view name, std::string_view type)>;

class TBitmap : public TGraphic {
public:
    std::string ClassName() const override { return "TBitmap"; }
    int32_t Width() const override { return FWidth; }
    int32_t Height() const override { return FHeight; }

    void LoadFromStream(std::span<const uint8_t> data) override;
    // Reads the file now (what does not read raises here, as from any stream), then keeps
    // the bytes instead of the pixels: they are read again where the pixels are wanted, and
    // drawing reads them straight into the device context without keeping them.
    void LoadFromLastingStream(std::span<const uint8_t> data) override;
    // A packed DIB: info header, palette, pixels, as a BITMAP resource holds it.
    void LoadFromDib(std::span<const uint8_t> dib);
    // The BITMAP resource of that name, found through find; EResNotFound
    // ("Resource NAME not found") when it is missing.
    void LoadFromResourceName(const TResourceFinder& find, std::string_view name);

    const TBgrImage& Image() override;
    void Draw(HDC dc, int32_t x, int32_t y) override;
    void SetImage(TBgrImage image);
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

private:
    TBgrImage FImage;
    // A bitmap file that outlives the bitmap, read again for its pixels while FImage is
    // empty; empty for none.
    std::span<const uint8_t> FFile;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The graphic held, or null while the picture is empty.
    TGraphic* Graphic() const { return FGraphic.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic) { FGraphic = std::move(graphic); }
    // A copy of the other picture's graphic.
    void Assign(const TPicture& source);
    void Clear() { FGraphic.reset(); }

    // The picture's bitmap. As in the class library, a picture that holds something else
    // (or nothing) is given a new, empty bitmap first.
    TBitmap& Bitmap();

    int32_t Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int32_t Height() const { return FGraphic ? FGraphic->Height() : 0; }

    // A picture as a form stores it: the graphic's class name as a length-prefixed string
    // (one length byte, then the characters), a 4-byte little-endian byte count, then the
    // graphic's stream. Unknown classes and framing that does not fit raise EInvalidGraphic;
    // the picture is left as it was then.
    void LoadFromFormData(std::span<const uint8_t> data);
    // The same from one of the program's own resources (FindResourceData), which lasts as
    // long as the program: its stream is not copied where the graphic keeps one.
    void LoadFromResource(std::span<const uint8_t> data);

private:
    void LoadFramed(std::span<const uint8_t> data, bool lasting);

    std::unique_ptr<TGraphic> FGraphic;
};

class TCanvas {
public:
    // The device context drawn on; the canvas neither makes nor releases it.
    HDC Handle = nullptr;

    // Draws the graphic 1:1 with its top-left at (x, y), clipped to the context.
    void Draw(int32_t x, int32_t y, TGraphic& graphic);
};

// The image component: a picture carried by a form (hidden, 1 x 1, for the scene's
// pictures).
class TImage {
public:
    TPicture Picture;
    int32_t Width = 1;
    int32_t Height = 1;
    bool Visible = false;
};
