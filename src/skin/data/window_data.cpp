/*
 * Skin records for window-like objects. Each constructor sets defaults, and framed windows lay out
 * their nine frame rectangles through SetFrameRects; popup menus and tooltips call it again to
 * replace the base layout. Describe hands every field to a SkinFields visitor, base class first,
 * so one call sequence serves both the packed reader and the writer, with later fields behind
 * Since gates. CreateResources and FreeResources build and release one part resource per image
 * part before passing on to CSkinData. SetBounds stretches the layout around a new client size
 * while the corners keep their size.
 */
#include "skin/data/window_data.h"

#include "skin/data/skin_fields.h"
#include "skin/data/skin_gdi.h"

#include <cstring>

CWndSkinData::CWndSkinData(uint32_t kind)
  : CSkinData(kind), imageParts{}, activeFrameColor(0xFF0000), inactiveFrameColor(0x727200),
    backgroundColor(0xFFFFFF), captionFont(SkinDefaultFont(SkinWindowFace)), windowValue1(0), windowValue2(0),
    captionStyle(SkinDefaultTextStyle()), frameImage1{}, frameImage2{}
{
  // A 276 by 160 design: 30-pixel caption, 10-pixel sides, 12-pixel bottom.
  SetFrameRects(276, 160, 30, 10, 12, 86, 173);
}

CWndSkinData::~CWndSkinData()
{
  for (SkinPartResource & resource : partResources)
    FreePartResource(resource);
}

// Splits the width by the side width, and the height by the top and bottom heights, then recuts
// the caption row. With the defaults 276, 160, 30, 10, 12 the columns are 0, 10, 266, 276 and the
// rows 0, 30, 148, 160. The caption row then becomes 0..86, 86..173 and 173..276, since cornerLeft
// and cornerRight are x positions, not widths.
void CWndSkinData::SetFrameRects(int32_t width, int32_t height, int32_t top, int32_t side, int32_t bottom,
                                 int32_t cornerLeft, int32_t cornerRight)
{
  int32_t columns[4] = { 0, side, width - side, width };
  int32_t rows[4] = { 0, top, height - bottom, height };
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      frameRects[row * 3 + column] = RECT{ columns[column], rows[row], columns[column + 1], rows[row + 1] };
  // The caption row is cut at its own corner widths.
  frameRects[0].right = frameRects[1].left = cornerLeft;
  frameRects[1].right = frameRects[2].left = cornerRight;
}

void CWndSkinData::FreeResources()
{
  for (SkinPartResource & resource : partResources)
    FreePartResource(resource);
  CSkinData::FreeResources();
}

void CWndSkinData::CreateResources()
{
  for (int i = 0; i < ImageParts; ++i)
    CreatePartResource(GetOwner(), imageParts[i], partResources[i]);
  CSkinData::CreateResources();
}

// dx and dy are how much the centre must grow. The default centre spans 10..266, so bounds 300
// wide give dx 44: the top-right piece moves to 217..320 and the top and bottom edges widen by 44.
// The left column never moves.
void CWndSkinData::SetBounds(const RECT & bounds)
{
  int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  RECT & centre = frameRects[4];
  int32_t dx = centre.left + width - centre.right;
  frameRects[1].right += dx;
  frameRects[2].left += dx;
  frameRects[2].right += dx;
  frameRects[5].left += dx;
  frameRects[5].right += dx;
  frameRects[7].right += dx;
  frameRects[8].left += dx;
  frameRects[8].right += dx;
  // Vertically only the middle and bottom rows change. The default centre is 118 high, so bounds
  // 200 high give dy 82 and a bottom row of 230..242.
  int32_t dy = centre.top + height - centre.bottom;
  frameRects[3].bottom += dy;
  frameRects[6].top += dy;
  frameRects[6].bottom += dy;
  frameRects[5].bottom += dy;
  frameRects[7].top += dy;
  frameRects[7].bottom += dy;
  frameRects[8].top += dy;
  frameRects[8].bottom += dy;
  centre.right = centre.left + width;
  centre.bottom = centre.top + height;
}

// The frame rectangles start at 0, 0, so the far corner of the bottom-right piece is the whole
// frame size: 276 by 160 by default.
RECT CWndSkinData::GetFrameSize() const
{
  return RECT{ 0, 0, frameRects[8].right, frameRects[8].bottom };
}

void CWndSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Array("part", imageParts);
  fields.Array("frame", frameRects);
  fields.Font("captionFont", captionFont);
  fields.UInt("windowValue1", windowValue1);
  fields.UInt("windowValue2", windowValue2);
  fields.Color("activeFrameColor", activeFrameColor);
  fields.Color("inactiveFrameColor", inactiveFrameColor);
  fields.Color("backgroundColor", backgroundColor);
  if (fields.Since(3))
    fields.Style("captionStyle", captionStyle);
  if (fields.Since(13)) {
    fields.Frame("frameImage1", frameImage1);
    fields.Frame("frameImage2", frameImage2);
  }
}

// Records of format 8 or earlier get the default caption style back, so a style read under
// Since(3) from a format 3 to 8 record is replaced here.
void CWndSkinData::AfterLoad(int minor)
{
  if (minor <= 8)
    captionStyle = SkinDefaultTextStyle();
}

CFrameWndSkinData::CFrameWndSkinData()
  : CWndSkinData(SkinKindFrameWnd), clientBackground(0), mdiClientImage{}
{
}

void CFrameWndSkinData::Describe(SkinFields & fields)
{
  CWndSkinData::Describe(fields);
  // The embedded menu bar gets this record's owner before its own fields are visited.
  menuBar.SetOwner(GetOwner());
  fields.Embedded("menuBar", menuBar);
  if (fields.Since(6)) {
    fields.UInt("clientBackground", clientBackground);
    fields.Part("mdiClientImage", mdiClientImage);
  }
}

CPopupMenuSkinData::CPopupMenuSkinData()
  : CWndSkinData(SkinKindPopupMenu), blocks{}, fillColor(0xFAE6E6), value(0), separator{}, highlight{},
    subMenuArrow{}, checkMark{}
{
  // A 278 by 152 layout with a 4-pixel border on every side. Corners at 4 and 274 match the side
  // columns, so the caption row is split like the other rows.
  SetFrameRects(278, 152, 4, 4, 4, 4, 274);
  activeFrameColor = 0xE2B61D;
}

void CPopupMenuSkinData::Describe(SkinFields & fields)
{
  CWndSkinData::Describe(fields);
  fields.Bytes("block0", blocks[0], 16);
  fields.Bytes("block1", blocks[1], 16);
  fields.Bytes("block2", blocks[2], 16);
  fields.Color("fillColor", fillColor);
  fields.UInt("value", value);
  fields.Frame("separator", separator);
  fields.Frame("highlight", highlight);
  fields.Part("subMenuArrow", subMenuArrow);
  if (fields.Since(3))
    fields.Part("checkMark", checkMark);
}

CTooltipSkinData::CTooltipSkinData()
  : CWndSkinData(SkinKindTooltip), initialDelay(1000), displayTime(8000), tipPlacement(0)
{
  // The same shape with a 1-pixel border. The background takes the system tooltip colour as it
  // reads at construction.
  SetFrameRects(278, 152, 1, 1, 1, 1, 277);
  activeFrameColor = 0;
  inactiveFrameColor = 0;
  backgroundColor = SkinSystemColor(COLOR_INFOBK);
}

void CTooltipSkinData::Describe(SkinFields & fields)
{
  CWndSkinData::Describe(fields);
  fields.UInt("initialDelay", initialDelay);
  fields.UInt("displayTime", displayTime);
  fields.UInt("tipPlacement", tipPlacement);
  fields.Blob("styleSheet", styleSheet);
}

CShapeWndSkinData::CShapeWndSkinData()
  : CSkinData(SkinKindShapeWnd), picture{}, blocks{}, alpha(255), layeredKey(0xFFFFFF), taskBar(1)
{
}

void CShapeWndSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Part("picture", picture);
  fields.Bytes("block0", blocks[0], 16);
  fields.Bytes("block1", blocks[1], 16);
  fields.Byte("alpha", alpha);
  fields.Color("layeredKey", layeredKey);
  fields.UInt("taskBar", taskBar);
}
