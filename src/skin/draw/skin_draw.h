// Drawing helpers of the skin engine: image parts and framed images cut from
// the loaded skin's pictures, keyed (transparent) blits, styled text, fonts,
// icons, and regions built from pictures. Drawing never fails towards its
// caller: a missing picture draws nothing, or the fill colour when asked to.
#pragma once

#include "skin/data/skin_format.h"

class CSkinDataMan;
namespace _XIMAGE_NAMESPACE { class CDibImage; }

// True when a part (or the leading part of a framed image) shows no picture:
// an empty source rectangle or an empty name.
bool SkinImagePartIsEmpty(const SkinImagePart & part);
bool SkinImagePartIsEmpty(const SkinImageFrame & frame);

// An image part at natural size, tiled or stretched into the rectangle.
void SkinDrawImagePart(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImagePart & part, COLORREF fill,
                       bool doFill, bool mirror);
// A framed image: corners, edges and centre cut at its margins.
void SkinDrawImageFrame(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame, COLORREF fill,
                        bool doFill, bool mirror);
// The framed image without its centre.
void SkinDrawImageBorder(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame, COLORREF fill,
                         bool doFill, bool mirror);
// The framed image without its centre, cut at the given margins.
void SkinDrawImageFramePart(CSkinDataMan * skin, HDC dc, const RECT & rect, const RECT & margins,
                            const SkinImageFrame & frame, COLORREF fill, bool doFill, bool mirror);
// Drawn off-screen, then put on the DC with the key colour transparent.
int SkinDrawImageFrameKeyed(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImageFrame & frame,
                            COLORREF key, bool mirror);
int SkinDrawImagePartKeyed(CSkinDataMan * skin, HDC dc, const RECT & rect, const SkinImagePart & part, COLORREF key,
                           bool mirror);

void SkinFillRect(HDC dc, const RECT & rect, COLORREF color);
// Copies a bitmap's rectangle to the DC leaving out the key colour.
BOOL SkinDrawTransparentBitmap(HDC dc, int x, int y, int width, int height, HBITMAP bitmap, int sourceX, int sourceY,
                               COLORREF key, HPALETTE palette);
BOOL SkinDrawTransparentStretch(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                                int sourceWidth, int sourceHeight, COLORREF key);
int SkinDrawImageKeyed(HDC dc, const _XIMAGE_NAMESPACE::CDibImage & image, const RECT & rect, COLORREF key);
int SkinDrawBitmapKeyed(HDC dc, HBITMAP bitmap, const RECT & rect, COLORREF key);

// Text with an optional shadow: the offset's low byte is x, its second byte
// y (signed); flags bit 0 draws the shadow.
void SkinDrawStyledText(HDC dc, const RECT & rect, uint32_t shadowOffset, uint32_t flags, COLORREF shadowColor,
                        COLORREF textColor, const wchar_t * text, int count, UINT format);
void SkinDrawTextWithStyle(HDC dc, const SkinTextStyle & style, const RECT & rect, const wchar_t * text, int count,
                           UINT format);
// The DrawText format that a static control's style asks for: alignment,
// one centred line, prefixes, word breaks and reading order.
UINT SkinStaticTextFormat(HWND window);

// A filled triangle outlined with the DC's pen.
BOOL SkinDrawPolygon(HDC dc, int x1, int y1, int x2, int y2, int x3, int y3, int unused, COLORREF color);
// The window's small icon (or the best one it has) at 16 by 16; 0 without one.
BOOL SkinDrawWindowIcon(HWND window, HDC dc, POINT at);
RECT * SkinSetRect(RECT * rect, int left, int top, int right, int bottom);

COLORREF SkinRgbToColorRef(const uint8_t rgb[3]);
void SkinColorRefToRgb(uint8_t rgb[3], COLORREF color);

// The region of a bitmap's pixels whose colour differs from the key colour
// (8, 16, 24 and 32 bits per pixel); owned by the caller.
HRGN SkinCreateRegionFromBitmap(HBITMAP bitmap, COLORREF key);
// Copies of the region tiled over the bounds from their top-left corner at
// the given steps, cut to the bounds; owned by the caller.
HRGN SkinClipRegion(HRGN region, int stepX, int stepY, const RECT & bounds);
// The region scaled by the factors and moved by the offset; owned by the
// caller, null on failure.
HRGN SkinOffsetRegionCopy(HRGN region, float scaleX, float scaleY, int offsetX, int offsetY);
// A copy of the region placed in the rectangle by a part's draw mode: moved
// (natural size), tiled with the source size as steps, or scaled to it;
// null when tiling or scaling fails.
HRGN SkinPlaceRegion(HRGN region, int32_t mode, int sourceWidth, int sourceHeight, const RECT & rect);
