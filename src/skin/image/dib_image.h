// The engine's in-memory device-independent image: every skin picture is one.
// Pixels are kept as a DIB block (header, colour table, rows bottom-up, each
// padded to four bytes) of 1, 4, 8 or 24 bits, with an optional alpha channel
// (one byte per pixel). Coordinates: x from the left, y in stored row order
// (y = 0 is the bottom row), except where an operation says otherwise.
#pragma once

#include "skin/skin_platform.h"

#include <cstddef>
#include <cstdint>

class CDibFile;

namespace _XIMAGE_NAMESPACE {

class CDibImage
{
  public:
    // Image type codes: the codec of the encoded bytes.
    enum Type : uint32_t { TypeUnknown = 0, TypeBMP = 1, TypeTGA = 2 };

    // Largest pixel block accepted, whatever a file says its image measures.
    static const uint64_t MaxImageBytes = 128u * 1024 * 1024;

    explicit CDibImage(uint32_t type = TypeUnknown);
    CDibImage(int32_t width, int32_t height, uint32_t bpp, uint32_t type);
    CDibImage(const CDibImage & source, bool copyPixels = true, bool copyAlpha = true);
    virtual ~CDibImage();

    CDibImage & operator=(const CDibImage &) = delete;

    // Life and memory.
    void * Create(int32_t width, int32_t height, uint32_t bpp, uint32_t type);
    bool Destroy();
    void Copy(const CDibImage & source, bool copyPixels = true, bool copyAlpha = true);
    // Takes over the other image's contents and leaves it empty.
    void Transfer(CDibImage & from);
    // Shares the other image's buffers without owning them.
    void Ghost(const CDibImage & from);
    void CopyInfo(const CDibImage & from);

    bool IsValid() const { return dib != nullptr; }
    uint8_t * GetBits(uint32_t row = 0) const;
    uint32_t GetSize() const;
    bool IsInside(int32_t x, int32_t y) const;
    const BITMAPINFOHEADER & GetHeader() const { return head; }
    void * GetDib() const { return dib; }
    uint32_t GetWidth() const { return uint32_t(head.biWidth); }
    uint32_t GetHeight() const { return uint32_t(head.biHeight); }
    uint32_t GetBpp() const { return head.biBitCount; }
    uint32_t GetEffWidth() const { return info.effWidth; }
    uint32_t GetNumColors() const { return head.biClrUsed; }
    uint32_t GetType() const { return info.type; }
    void SetType(uint32_t type) { info.type = type; }
    const char * GetLastError() const { return info.lastError; }
    void SetLastError(const char * text);
    int32_t GetProgress() const { return info.progress; }
    void SetEscape(int32_t escape) { info.escape = escape; }
    int32_t GetEscape() const { return info.escape; }
    void Enable(bool enabled = true) { info.enabled = enabled; }
    bool IsEnabled() const { return info.enabled; }

    // Palette.
    RGBQUAD * GetPalette() const;
    uint32_t GetPaletteSize() const { return head.biClrUsed * sizeof(RGBQUAD); }
    void SetPalette(const RGBQUAD * entries, uint32_t count);
    void SetPaletteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 0);
    RGBQUAD GetPaletteColor(uint8_t index) const;
    void SetGrayPalette();
    uint8_t GetNearestIndex(RGBQUAD color);

    // Pixels.
    uint8_t GetPixelIndex(int32_t x, int32_t y) const;
    void SetPixelIndex(int32_t x, int32_t y, uint8_t index);
    RGBQUAD GetPixelColor(int32_t x, int32_t y) const;
    void SetPixelColor(int32_t x, int32_t y, RGBQUAD color, bool setAlpha = false);

    // Transparency: an index (palette images) or a colour that drawing leaves out.
    int32_t GetTransIndex() const { return info.transIndex; }
    void SetTransIndex(int32_t index) { info.transIndex = index; }
    RGBQUAD GetTransColor() const;
    void SetTransColor(RGBQUAD color) { info.transColor = color; }

    uint32_t GetXDPI() const { return info.xDpi; }
    uint32_t GetYDPI() const { return info.yDpi; }
    void SetXDPI(uint32_t dpi);
    void SetYDPI(uint32_t dpi);

    // Alpha channel.
    bool AlphaIsValid() const { return alpha != nullptr; }
    bool AlphaCreate();
    void AlphaDelete();
    void AlphaClear();
    void AlphaSet(int32_t x, int32_t y, uint8_t value);
    uint8_t AlphaGet(int32_t x, int32_t y) const;
    bool AlphaFlip();
    bool AlphaMirror();
    uint8_t AlphaGetMax() const { return info.alphaMax; }
    void AlphaSetMax(uint8_t value) { info.alphaMax = value; }
    bool AlphaPaletteIsEnabled() const { return info.alphaPalette; }
    void AlphaPaletteEnable(bool enable = true) { info.alphaPalette = enable; }

    // Geometry; each result goes to the destination, or replaces this image
    // when there is none.
    bool Flip();
    bool Mirror();
    bool Rotate(double degrees, CDibImage * destination = nullptr);
    bool Rotate180(CDibImage * destination = nullptr);
    // Coordinates counted from the top of the picture.
    bool Crop(int32_t left, int32_t top, int32_t right, int32_t bottom, CDibImage * destination = nullptr);

    // Codecs.
    bool Encode(CDibFile * file, uint32_t type);
    bool Decode(CDibFile * file, uint32_t type);
    // On success buffer (null on entry) receives a heap block the caller frees.
    bool EncodeToMemory(void *& buffer, int32_t & size, uint32_t type);
    bool DecodeFromMemory(const void * buffer, uint32_t size, uint32_t type);

#if defined(_WIN32)
    // Drawing on device contexts.
    void CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
    HBITMAP MakeBitmap(HDC dc = nullptr) const;
    int Draw(HDC dc, int x, int y, int width = -1, int height = -1, const RECT * clip = nullptr) const;
    int DrawInRect(HDC dc, const RECT & rect, const RECT * clip = nullptr) const;
    int DrawStretched(HDC dc, int x, int y, int width = -1, int height = -1) const;
    int Stretch(HDC dc, int x, int y, int width, int height) const;
    int Tile(HDC dc, const RECT * rect) const;
#endif

  protected:
    bool EncodeSafeCheck(CDibFile * file);
    // The size of an image of these dimensions, or 0 when it is refused.
    static uint64_t DibBytes(int64_t width, int64_t height, uint32_t bpp);

    struct Info
    {
      uint32_t effWidth;
      uint8_t * image;            // first pixel row inside the DIB block
      const CDibImage * ghost;
      uint32_t type;
      char lastError[256];
      int32_t progress;
      int32_t escape;
      int32_t transIndex;
      RGBQUAD transColor;
      uint8_t quality;
      uint32_t xDpi;
      uint32_t yDpi;
      uint8_t alphaMax;
      bool alphaPalette;
      bool enabled;
      RGBQUAD lastColor;
      uint8_t lastColorIndex;
      bool lastColorValid;
    };

    void * dib;
    BITMAPINFOHEADER head;
    Info info;
    uint8_t * alpha;

  private:
    void Reset();
};

} // namespace _XIMAGE_NAMESPACE

using _XIMAGE_NAMESPACE::CDibImage;
