/*
 * Holds the engine-wide format version that record readers consult, maps kind codes to default
 * object names, builds default fonts and text styles, and packs and unpacks the skin container.
 * The container is a 32-bit unpacked size followed by an LZO1X stream: SkinPackStream writes that
 * layout and SkinUnpackStream reads it back, each writing at the target's position.
 */
#include "skin/data/skin_format.h"

#include "skin/data/memory_stream.h"
#include "skin/data/skin_gdi.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <vector>

const char SkinFileSignature[20] = "SKINCRAFT_SKIN_FILE";
const char SkinControlFace[] = "MS Sans Serif";
const char SkinWindowFace[] = "Arial";

namespace {

// Starts at 1.18, and SkinSetFormatVersion changes it for every SkinRecordReader built afterwards,
// since each reader copies the minor when constructed.
SkinFormatVersion currentVersion = { SkinCurrentMajor, SkinCurrentMinor };

// Indexed by kind code: slot 0 is null and slot 44 is SysColorTable, so codes 45, 100 and any code
// past the end get null from SkinKindName.
const char * const kindNames[] = {
  nullptr, "FrameWnd", "ShapeWnd", "CaptionButton", "Button", "CheckBox", "ComboBox", "Edit",
  "GroupBox", "ListBox", "ProgressBar", "Radio", "ScrollBar", "Slider", "Static", "StatusBar",
  "Tab", "PopupMenu", "Image", "Voice", "MenuBar", "MenuItem", "Area", "ToolBar", "ControlBar",
  "Application", "ScrollControl", "Spin", "ListView", "TreeView", "RichEdit", "DateTime",
  "IPAddress", "ComboBoxEx", "HotKey", "MonthCalendar", "Rebar", "Header", "CaptionStatic",
  "ImageList", "Animate", "LinkWnd", "Tooltip", "TooltipAnchor", "SysColorTable"
};

void WriteLength(CMemoryStream & stream, uint32_t value)
{
  stream.Append(&value, sizeof value);
}

} // namespace

const char * SkinKindName(uint32_t kind)
{
  return kind < sizeof kindNames / sizeof kindNames[0] ? kindNames[kind] : nullptr;
}

uint32_t SkinReadKind(CMemoryStream & stream)
{
  uint32_t kind = 0;
  return stream.Read(&kind, sizeof kind) == sizeof kind ? kind : 0;
}

SkinFormatVersion SkinGetFormatVersion()
{
  return currentVersion;
}

void SkinSetFormatVersion(uint8_t major, uint8_t minor)
{
  currentVersion.major = major;
  currentVersion.minor = minor;
}

SkinFont SkinDefaultFont(const char * face)
{
  SkinFont font = {};
  font.height = -12;
  font.weight = 400;
  font.outPrecision = 3;
  font.clipPrecision = 2;
  font.quality = 1;
  // The font was zeroed and at most 31 characters are copied, so the face always ends in a zero; a
  // longer face is cut.
  strncpy(font.faceName, face, sizeof font.faceName - 1);
  return font;
}

SkinTextStyle SkinDefaultTextStyle(COLORREF text)
{
  COLORREF shadow = SkinSystemColor(COLOR_BTNSHADOW);
  SkinTextStyle style = {};
  // A COLORREF keeps red in the low byte, then green, then blue: 0x00336699 gives red 0x99, green
  // 0x66 and blue 0x33.
  style.red = uint8_t(text);
  style.green = uint8_t(text >> 8);
  style.blue = uint8_t(text >> 16);
  style.opaque = 255;
  style.shadowRed = uint8_t(shadow);
  style.shadowGreen = uint8_t(shadow >> 8);
  style.shadowBlue = uint8_t(shadow >> 16);
  style.flags = 0x8004;
  return style;
}

SkinTextStyle SkinDefaultTextStyle()
{
  return SkinDefaultTextStyle(SkinSystemColor(COLOR_BTNTEXT));
}

bool SkinUnpackStream(CMemoryStream & source, CMemoryStream & target)
{
  const uint8_t * packed = source.GetData();
  uint32_t packedSize = source.GetSize();
  uint32_t unpackedSize = 0;
  if (packed == nullptr || packedSize < sizeof unpackedSize)
    return false;
  memcpy(&unpackedSize, packed, sizeof unpackedSize);
  // The cap is checked before allocating, so a lying size field fails here rather than in malloc.
  if (unpackedSize > SkinMaxUnpackedSize || lzo_init() != LZO_E_OK)
    return false;
  // At least one byte is asked for, so null means that memory ran out, even for an empty skin.
  uint8_t * buffer = static_cast<uint8_t *>(malloc(unpackedSize ? unpackedSize : 1));
  if (buffer == nullptr)
    return false;
  // The safe decompressor never writes past the stated size nor reads past
  // the packed bytes, whatever they hold.
  lzo_uint length = unpackedSize;
  int result = lzo1x_decompress_safe(packed + 4, packedSize - 4, buffer, &length, nullptr);
  // Only exactly the stated size passes, so a container that unpacks short is rejected.
  bool ok = result == LZO_E_OK && length == unpackedSize;
  if (ok && unpackedSize != 0)
    ok = target.Append(buffer, unpackedSize) == unpackedSize;
  free(buffer);
  return ok;
}

bool SkinPackStream(CMemoryStream & source, CMemoryStream & target)
{
  uint32_t size = source.GetSize();
  if (lzo_init() != LZO_E_OK)
    return false;
  // LZO1X-1 may expand incompressible data by up to 1/16 plus a few bytes.
  std::vector<uint8_t> packed(size_t(size) + size / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint length = packed.size();
  const uint8_t * data = source.GetData();
  static const uint8_t nothing = 0;
  // An empty source may have no buffer, so the compressor gets a pointer to one zero byte with
  // length 0.
  if (lzo1x_1_compress(data ? data : &nothing, size, packed.data(), &length, work.data()) != LZO_E_OK)
    return false;
  WriteLength(target, size);
  return target.Append(packed.data(), uint32_t(length)) == length;
}
