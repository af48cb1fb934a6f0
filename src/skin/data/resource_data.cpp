/*
 * Gives the fields and resources of the application, image, image-list and system-colour-table
 * objects. Each Describe walks the common record first, then its own fields. The colour table owns
 * one solid brush for each of its first 31 entries. CreateResources builds these brushes, and
 * FreeResources and the destructor release them.
 */
#include "skin/data/resource_data.h"

#include "skin/data/skin_fields.h"
#include "skin/data/skin_gdi.h"

CApplicationSkinData::CApplicationSkinData()
  : CSkinData(SkinKindApplication), author{}, description{}, skinName{}, regionFlag(1), email{}, webAddress{}
{
  // Overrides the base default of 255. CreatePartResource reads color3 as the key colour, together
  // with regionFlag.
  color3 = 0xFF00FF;
}

void CApplicationSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Text("author", author, sizeof author);
  fields.Text("description", description, sizeof description);
  fields.Text("skinName", skinName, sizeof skinName);
  fields.UInt("regionFlag", regionFlag);
  // email and webAddress are walked only when Since(4) holds. Otherwise they stay empty.
  if (fields.Since(4)) {
    fields.Text("email", email, sizeof email);
    fields.Text("webAddress", webAddress, sizeof webAddress);
  }
}

CImageSkinData::CImageSkinData()
  : CSkinData(SkinKindImage), bitmap(nullptr)
{
}

CImageSkinData::~CImageSkinData()
{
  SkinDeleteGdiObject(bitmap);
}

void CImageSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Image("file", image);
}

// When no fields are read, the defaults are 16×16 images with counts 5 and 10.
CImageListSkinData::CImageListSkinData()
  : CSkinData(SkinKindImageList), imageWidth(16), imageHeight(16), initialCount(5), growthCount(10), strip{}
{
}

void CImageListSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Int("imageWidth", imageWidth);
  fields.Int("imageHeight", imageHeight);
  fields.Int("initialCount", initialCount);
  fields.Int("growthCount", growthCount);
  fields.Part("strip", strip);
}

CSkinSysColorTable::CSkinSysColorTable()
  : CSkinData(SkinKindSysColorTable), colors{}, brushes{}
{
}

CSkinSysColorTable::~CSkinSysColorTable()
{
  for (HBRUSH brush : brushes)
    SkinDeleteGdiObject(brush);
}

void CSkinSysColorTable::FreeResources()
{
  CSkinData::FreeResources();
  // Each handle is nulled after deletion, so the destructor and a later CreateResources do not
  // delete it again.
  for (HBRUSH & brush : brushes) {
    SkinDeleteGdiObject(brush);
    brush = nullptr;
  }
}

void CSkinSysColorTable::CreateResources()
{
  CSkinData::CreateResources();
  // Only the first SystemColors of the Entries colours get brushes. Each old brush is deleted
  // before it is replaced, so repeated calls keep one brush per slot.
  for (int i = 0; i < SystemColors; ++i) {
    SkinDeleteGdiObject(brushes[i]);
    brushes[i] = SkinCreateSolidBrush(colors[i]);
  }
}

void CSkinSysColorTable::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  // Walks all Entries colours, not only those with brushes.
  fields.Array("entry", colors);
}

COLORREF CSkinSysColorTable::GetColor(int index) const
{
  // An index of SystemColors or above falls back to entry 0, even though colors holds more
  // entries. For example, GetColor(40) returns colors[0].
  return colors[index >= 0 && index < SystemColors ? index : 0];
}

HBRUSH CSkinSysColorTable::GetBrush(int index) const
{
  return brushes[index >= 0 && index < SystemColors ? index : 0];
}
