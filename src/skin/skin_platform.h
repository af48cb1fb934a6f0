// The few Windows types the skin data and image layers share with the
// drawing code. On Windows they are the system's own; the host-side tools,
// which read and write skins but never draw, see the same layouts and treat
// GDI handles as opaque pointers.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include "pbase/core/platform.h"
#else
typedef uint32_t COLORREF;
typedef struct HFONT__ * HFONT;
typedef struct HRGN__ * HRGN;
typedef struct HBRUSH__ * HBRUSH;
typedef struct HBITMAP__ * HBITMAP;

struct RECT
{
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct RGBQUAD
{
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};

#pragma pack(push, 2)
struct BITMAPINFOHEADER
{
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)

enum { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

enum
{
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24
};
#endif

static_assert(sizeof(RECT) == 16, "a skin rectangle is four 32-bit values");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the DIB header is 40 bytes");
