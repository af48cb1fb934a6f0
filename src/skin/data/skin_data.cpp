/*
 * Implements the common record of every skin object. One Describe walk serves both directions:
 * Save runs it with a SkinRecordWriter, and Load runs it with a SkinRecordReader followed by
 * AfterLoad. Each object owns its children in a name-keyed map, and forwards resource calls and
 * name lookups through them. The static part-resource helpers cut a rectangle out of a named skin
 * image into a cached picture, plus a key-colour region.
 */
#include "skin/data/skin_data.h"

#include "skin/data/memory_stream.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/skin_gdi.h"
#include "skin/data/skin_record_io.h"
#include "skin/data/resource_data.h"
#include "skin/image/dib_image.h"

#include <cstring>

// The default rect is 60×30 at the origin. color3 starts at 255, and derived constructors may
// override it.
CSkinData::CSkinData(uint32_t kind)
  : color1(SkinSystemColor(COLOR_BTNFACE)), color2(SkinSystemColor(COLOR_WINDOWTEXT)), color3(255),
    rect{ 0, 0, 60, 30 }, placement(0), text2{}, reserved(0), name{}, kind(kind), owner(nullptr)
{
}

CSkinData::~CSkinData() = default;

// Always returns the same constant, whatever color3 holds.
COLORREF CSkinData::GetKeyColor() const
{
  return 0xFF00FF;
}

// Derived overrides call this so that children are reached too.
void CSkinData::FreeResources()
{
  for (auto & child : children)
    child.second->FreeResources();
}

void CSkinData::CreateResources()
{
  for (auto & child : children)
    child.second->CreateResources();
}

bool CSkinData::Save(CMemoryStream & stream) const
{
  SkinRecordWriter writer(stream);
  // The kind code is written ahead of the record. Load expects the caller to have consumed it
  // already, as ReadTables does with SkinReadKind.
  uint32_t code = kind;
  writer.UInt("kind", code);
  // Writing walks the same description as reading; it changes nothing.
  const_cast<CSkinData *>(this)->Describe(writer);
  return writer.Ok();
}

bool CSkinData::Load(CMemoryStream & stream)
{
  SkinRecordReader reader(stream);
  ReadFields(reader);
  return reader.Ok();
}

void CSkinData::ReadFields(SkinFields & reader)
{
  Describe(reader);
  // Runs after Describe so the rewrites see the values just read, using the minor version the
  // reader reports.
  AfterLoad(reader.Minor());
}

void CSkinData::Describe(SkinFields & fields)
{
  fields.Text("name", name, sizeof name);
  fields.Color("color1", color1);
  fields.Color("color2", color2);
  fields.Color("color3", color3);
  fields.Text("text2", text2, sizeof text2);
  fields.UInt("reserved", reserved);
  // rect and placement are walked only when Since(8) holds. Otherwise rect keeps its 60×30
  // default.
  if (fields.Since(8)) {
    fields.Rect("rect", rect);
    fields.UInt("placement", placement);
  }
  // Children are walked after the common fields, and before any fields a derived Describe adds
  // after calling this one.
  fields.Children(*this);
}

void CSkinData::SetControlId(uint32_t)
{
}

void CSkinData::SetBounds(const RECT & bounds)
{
  rect = bounds;
}

const SkinPropertyValue * CSkinData::FindProperty(const char *) const
{
  return nullptr;
}

// Looks for a direct child by exact name first. Then it searches each subtree depth-first in
// byte-wise name order, and the first match wins.
CSkinData * CSkinData::FindChildByName(const char * childName) const
{
  if (childName == nullptr)
    return nullptr;
  auto found = children.find(childName);
  if (found != children.end())
    return found->second.get();
  for (const auto & child : children)
    if (CSkinData * hit = child.second->FindChildByName(childName))
      return hit;
  return nullptr;
}

bool CSkinData::AddChild(std::unique_ptr<CSkinData> child)
{
  // The name is copied as the key. On a duplicate, the unique_ptr goes out of scope and the child
  // is destroyed.
  std::string key = child->name;
  if (children.count(key) != 0)
    return false;
  // The child takes this object's skin owner, not this object.
  child->owner = owner;
  children.emplace(key, std::move(child));
  return true;
}

// Base FindProperty returns null, so this returns 0 unless an override supplies properties.
uint32_t CSkinData::GetProperty(const char * propertyName, uint32_t type, void * buffer, uint32_t * length) const
{
  const SkinPropertyValue * value = FindProperty(propertyName);
  if (value == nullptr || value->type != type || length == nullptr)
    return 0;
  uint32_t copied = 0;
  // With a buffer too small, *length is set to the needed size and 0 is returned. Take a value of
  // length 8: *length 4 becomes 8 and returns 0. *length 16 copies the bytes, returns 8 for Text,
  // and returns 0 for other types, because 8 ≠ 16.
  if (*length >= value->GetLength() && !value->data.empty()) {
    memcpy(buffer, value->data.data(), value->data.size());
    copied = value->GetLength();
  }
  else {
    *length = value->GetLength();
  }
  if (type == SkinPropertyValue::Text)
    return copied;
  return copied != 0 && copied == *length ? copied : 0;
}

void CSkinData::CreatePartResource(CSkinDataMan * skin, const SkinImagePart & part, SkinPartResource & resource)
{
  // Any earlier picture is released first, so the resource is left empty when any step below
  // fails.
  FreePartResource(resource);
  if (skin == nullptr)
    return;
  // Without an application object the skin keeps its defaults.
  COLORREF key = 0xFF00FF;
  uint32_t regions = 1;
  if (auto * application = dynamic_cast<CApplicationSkinData *>(skin->FindObjectByKind(SkinKindApplication))) {
    key = application->color3;
    regions = application->regionFlag;
  }
  // At most 50 bytes of the part name are copied into a zeroed 51-byte buffer, so the lookup name
  // is always terminated.
  char imageName[51] = {};
  memcpy(imageName, part.name, 50);
  CDibImage * image = skin->GetImage(imageName);
  if (image == nullptr)
    return;
  auto * cropped = new CDibImage;
  // The crop rectangle is given as source left, top, right, bottom. On failure, the copy is freed
  // and the resource stays empty.
  if (!image->Crop(part.source.left, part.source.top, part.source.right, part.source.bottom, cropped)) {
    delete cropped;
    return;
  }
  resource.image = cropped;
  resource.width = int32_t(cropped->GetWidth());
  resource.height = int32_t(cropped->GetHeight());
  // A region is built only when regionFlag is non-zero.
  if (regions != 0)
    resource.region = SkinCreateKeyRegion(*cropped, key);
}

void CSkinData::FreePartResource(SkinPartResource & resource)
{
  delete resource.image;
  SkinDeleteGdiObject(resource.region);
  // Resetting to defaults makes a second free harmless.
  resource = SkinPartResource();
}
