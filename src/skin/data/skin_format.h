// The packed skin format: the container, the header, the kind codes, the
// format version that record readers consult, and the sub-records that many
// kinds of skin object embed.
#pragma once

#include "skin/skin_platform.h"

#include <cstddef>
#include <cstdint>

class CMemoryStream;

// Kind codes of skin objects.
enum SkinKind : uint32_t
{
  SkinKindFrameWnd = 1,
  SkinKindShapeWnd = 2,
  SkinKindCaptionButton = 3,
  SkinKindButton = 4,
  SkinKindCheckBox = 5,
  SkinKindComboBox = 6,
  SkinKindEdit = 7,
  SkinKindGroupBox = 8,
  SkinKindListBox = 9,
  SkinKindProgressBar = 10,
  SkinKindRadio = 11,
  SkinKindScrollBar = 12,
  SkinKindSlider = 13,
  SkinKindStatic = 14,
  SkinKindStatusBar = 15,
  SkinKindTab = 16,
  SkinKindPopupMenu = 17,
  SkinKindImage = 18,
  SkinKindVoice = 19,
  SkinKindMenuBar = 20,
  SkinKindMenuItem = 21,
  SkinKindArea = 22,
  SkinKindToolBar = 23,
  SkinKindControlBar = 24,
  SkinKindApplication = 25,
  SkinKindScrollControl = 26,
  SkinKindSpin = 27,
  SkinKindListView = 28,
  SkinKindTreeView = 29,
  SkinKindRichEdit = 30,
  SkinKindDateTime = 31,
  SkinKindIPAddress = 32,
  SkinKindComboBoxEx = 33,
  SkinKindHotKey = 34,
  SkinKindMonthCalendar = 35,
  SkinKindRebar = 36,
  SkinKindHeader = 37,
  SkinKindCaptionStatic = 38,
  SkinKindImageList = 39,
  SkinKindAnimate = 40,
  SkinKindLinkWnd = 41,
  SkinKindTooltip = 42,
  SkinKindTooltipAnchor = 43,
  SkinKindSysColorTable = 44,
  SkinKindResizeableShapeWnd = 45,
  SkinKindCustom = 100
};

// The default object name of a kind (codes 1 to 44), or null.
const char * SkinKindName(uint32_t kind);

// Reads a 32-bit kind code; 0 when fewer than four bytes remain.
uint32_t SkinReadKind(CMemoryStream & stream);

// Size of a text field unless a record says otherwise.
const size_t SkinTextSize = 51;

// The unpacked skin begins with this header.
struct SkinFileHeader
{
  char signature[20];
  uint8_t major;
  uint8_t minor;
  char author[154];
  uint32_t objectCount;
  uint8_t reserved[8];
};
static_assert(sizeof(SkinFileHeader) == 188, "the skin header is 188 bytes");

extern const char SkinFileSignature[20];  // "SKINCRAFT_SKIN_FILE"
const size_t SkinFileSignatureLength = 19;
const uint8_t SkinCurrentMajor = 1;
const uint8_t SkinCurrentMinor = 18;

// The engine-wide format version that record readers consult: the version
// of the skin being read, 1.18 otherwise.
struct SkinFormatVersion
{
  uint8_t major;
  uint8_t minor;
};
SkinFormatVersion SkinGetFormatVersion();
void SkinSetFormatVersion(uint8_t major, uint8_t minor);

// Picture cut from a named image of the skin.
struct SkinImagePart
{
  enum DrawMode : int32_t { Natural = 0, Tiled = 1, Stretched = 2 };

  char name[52];     // at most 50 characters are used
  RECT source;       // empty: no picture
  int32_t mode;
};
static_assert(sizeof(SkinImagePart) == 72, "an image part is 72 bytes");

// Picture cut into corners, edges and centre by its margins.
struct SkinImageFrame
{
  char name[52];
  RECT source;
  RECT margins;
  int32_t edgeMode;
};
static_assert(sizeof(SkinImageFrame) == 88, "a framed image is 88 bytes");

// A narrow-character LOGFONT followed by the text colour.
struct SkinFont
{
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[32];
  COLORREF color;
};
static_assert(sizeof(SkinFont) == 64, "a skin font is 64 bytes");

// Colours and shadow of a text.
struct SkinTextStyle
{
  int8_t shadowX;
  int8_t shadowY;
  uint8_t reserved[2];
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t opaque;         // 255
  uint8_t shadowRed;
  uint8_t shadowGreen;
  uint8_t shadowBlue;
  uint8_t reserved2;
  uint32_t flags;         // bit 0: shadow first
};
static_assert(sizeof(SkinTextStyle) == 16, "a text style is 16 bytes");

// Faces of the default fonts.
extern const char SkinControlFace[];  // "MS Sans Serif"
extern const char SkinWindowFace[];   // "Arial"

SkinFont SkinDefaultFont(const char * face);
// Button-text colour, button-shadow shadow, flags 0x8004.
SkinTextStyle SkinDefaultTextStyle();
// The default style with the colour's red, green and blue as text colour.
SkinTextStyle SkinDefaultTextStyle(COLORREF textColor);

// Unpacks the container held in source (the whole buffer) and writes the
// unpacked bytes at the target's position. False when the stated size cannot
// be had or the stream does not decompress to exactly that size.
bool SkinUnpackStream(CMemoryStream & source, CMemoryStream & target);
// Packs the whole of source into a container written at the target's position.
bool SkinPackStream(CMemoryStream & source, CMemoryStream & target);

// Largest unpacked skin accepted: far above any real skin, low enough that a
// lying size field cannot exhaust the address space.
const uint32_t SkinMaxUnpackedSize = 256u * 1024 * 1024;
