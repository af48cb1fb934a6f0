// Drawing with effects: bitmaps and icons greyed, darkened, lightened,
// inverted or filled, keyed by a mask colour and with a (soft) drop shadow;
// gradients, framed rectangles, styled lines and tiled bitmaps. The manager
// keeps no state: every operation works on its arguments only.
#pragma once

#include "pbase/core/platform.h"

#include <vector>

class CPPDrawManager
{
  public:
    // Effect flags of the bitmap and icon operations.
    enum
    {
      EffectGrey = 0x0001,
      EffectDarker = 0x0002,
      EffectLighter = 0x0004,
      EffectFill = 0x0008,
      EffectShadow = 0x0100,
      EffectSoftShadow = 0x0200,
      EffectInverse = 0x8000,
      // Fill, then invert: the effect that turns a picture into a mask.
      EffectMask = EffectFill | EffectInverse
    };

    // Background effects.
    enum
    {
      BackSolid = 0,
      BackHorizontal = 1,
      BackVertical = 2,
      BackHorizontalMiddle = 3,
      BackVerticalMiddle = 4,
      BackHorizontalThree = 5,
      BackVerticalThree = 6
    };

    // Pen styles of frames and lines.
    enum
    {
      PenNone = 0,
      PenSolid = 1,
      PenDash = 2,
      PenDot = 3,
      PenDashDot = 4,
      PenDashDotDot = 5,
      PenDouble = 6
    };

    CPPDrawManager() = default;
    virtual ~CPPDrawManager() = default;

    // Twice the icon's hot spot; (0, 0) without icon.
    SIZE MeasureIcon(HICON icon) const;
    SIZE MeasureBitmap(HBITMAP bitmap) const;

    // Pixels of 32-bit DIB sections: blue in the low byte, then green, red.
    static DWORD ToGrey(DWORD pixel);
    static DWORD ToInverse(DWORD pixel);
    static DWORD ToDarker(DWORD pixel, double factor);
    static DWORD ToLighter(DWORD pixel, double factor);

    // A new icon of the size (the caller destroys it), or null.
    HICON ResizeIcon(HICON icon, int width, int height) const;

    void PaintBands(HDC dc, int left, int top, int right, int bottom, COLORREF first, COLORREF last,
                    BOOL horizontal) const;
    void PaintBackground(HDC dc, int effect, const RECT & rect, COLORREF begin, COLORREF middle,
                         COLORREF end, int unused1 = 0, int unused2 = 0) const;
    void RepeatBlit(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int tileWidth, int tileHeight) const;
    void PaintFrame(HDC dc, const RECT & rect, COLORREF light, COLORREF dark, int penStyle,
                    int penWidth) const;
    void PaintLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color, int penStyle,
                   int penWidth) const;

    // A new 32-bit bitmap (the caller deletes it) of the picture with the
    // effects applied; pixels of the mask colour become 0 when useMask is
    // set. Null when it cannot be made.
    HBITMAP MakeEffectBitmap(HBITMAP bitmap, int width, int height, DWORD effects, BOOL useMask,
                             COLORREF maskColor, COLORREF fillColor) const;
    // Darkens what the DC shows by the shadow mask's low bytes; soft blurs
    // the mask over depthX by depthY pixels first.
    void PaintShadow(HDC dc, int x, int y, int width, int height, HBITMAP shadowMask, BOOL soft,
                     int depthX, int depthY) const;

    BOOL PaintBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, BOOL useMask,
                     COLORREF maskColor, DWORD effects, BOOL shadow, int shadowX, int shadowY,
                     int depthX, int depthY, COLORREF shadowColor) const;
    BOOL PaintIcon(HDC dc, int x, int y, int width, int height, HICON icon, DWORD effects, BOOL shadow,
                   int shadowX, int shadowY, int depthX, int depthY, COLORREF shadowColor) const;

    // Coverage between 0 and 1 of every mask pixel: the mean of the mask's
    // low bytes over a depthX by depthY box around it, white outside.
    // Depths below 1 count as 1.
    static std::vector<double> SoftenMask(const DWORD * mask, int width, int height, int depthX,
                                          int depthY);

  private:
    // The sums of every run of `window` values along a line of `count`
    // values read `inStride` apart, written `outStride` apart.
    static void SumBoxes(const double * values, int count, int inStride, int window, double * sums,
                         int outStride);
};
