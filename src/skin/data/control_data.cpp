/*
 * Implements the control skin base together with the button, check box, radio, group box, static
 * and custom kinds. The base owns a font handle: CreateResources makes it from font, and
 * FreeResources or the destructor deletes it. Describe lays out the base fields behind version
 * checks. AfterLoad takes the minor format number and resets values that older records stored
 * differently. Subclasses call the base Describe and AfterLoad first and then handle their own
 * fields and fix-ups.
 */
#include "skin/data/control_data.h"

#include "skin/data/skin_fields.h"
#include "skin/data/skin_gdi.h"

#include <cctype>
#include <cstring>

namespace {

// Compares characters after tolower, casting to unsigned char because tolower is undefined for
// negative values. A match needs both strings to end together, so "col" does not match "color".
bool SameTextIgnoringCase(const char * a, const char * b)
{
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

} // namespace

void SkinDescribeStates(SkinFields & fields, SkinStateRecord * states, int count)
{
  for (int i = 0; i < count; ++i) {
    // For i = 1 the keys are state1.face, state1.style and state1.kept. count must not exceed the
    // length of states.
    std::string key = "state" + std::to_string(i);
    fields.Frame((key + ".face").c_str(), states[i].face);
    fields.Style((key + ".style").c_str(), states[i].style);
    fields.Bytes((key + ".kept").c_str(), states[i].kept, sizeof states[i].kept);
  }
}

CControlSkinData::CControlSkinData(uint32_t kind)
  : CSkinData(kind), font(SkinDefaultFont(SkinControlFace)), background{}, controlId(0), reserved1{},
    fontFlag(0), reserved2{}, fontHandle(nullptr)
{
}

CControlSkinData::~CControlSkinData()
{
  SkinDeleteGdiObject(fontHandle);
}

void CControlSkinData::FreeResources()
{
  CSkinData::FreeResources();
  SkinDeleteGdiObject(fontHandle);
  // Cleared so that the destructor or a later CreateResources does not delete the same handle
  // again.
  fontHandle = nullptr;
}

void CControlSkinData::CreateResources()
{
  CSkinData::CreateResources();
  // Any earlier handle is deleted before a new one is made, so repeated calls leave a single font.
  SkinDeleteGdiObject(fontHandle);
  fontHandle = SkinCreateFont(font);
}

void CControlSkinData::SetControlId(uint32_t id)
{
  controlId = id;
}

void CControlSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  DescribeBase(fields);
}

void CControlSkinData::DescribeBase(SkinFields & fields)
{
  fields.Font("font", font);
  fields.Frame("background", background);
  // When Between(4, 8) holds, an old rectangle is read into a throwaway and rect is reset to 60 by
  // 30 at the origin.
  if (fields.Between(4, 8)) {
    RECT dropped;
    fields.Rect("oldRect", dropped);
    rect = RECT{ 0, 0, 60, 30 };
  }
  // Each later field is read only from its format onwards: controlId from 6, reserved1 from 8,
  // fontFlag from 10 and reserved2 from 18.
  if (fields.Since(6))
    fields.UInt("controlId", controlId);
  if (fields.Since(8))
    fields.Bytes("reserved1", reserved1, sizeof reserved1);
  if (fields.Since(10))
    fields.UInt("fontFlag", fontFlag);
  if (fields.Since(18))
    fields.Bytes("reserved2", reserved2, sizeof reserved2);
}

void CControlSkinData::AfterLoad(int minor)
{
  // Records of minor 6 are loaded with no control id.
  if (minor == 6)
    controlId = 0;
}

CButtonSkinData::CButtonSkinData()
  : CControlSkinData(SkinKindButton), text{}, value1(0), value2(0)
{
  // Every state starts with SkinDefaultTextStyle and a zeroed face and kept bytes.
  for (SkinStateRecord & state : states)
    state = SkinStateRecord{ {}, SkinDefaultTextStyle(), {} };
}

void CButtonSkinData::Describe(SkinFields & fields)
{
  // Records before format 1.7 lack the control base and carry their font
  // after the text, and one more value at the end.
  bool old = fields.Before(7);
  if (old)
    CSkinData::Describe(fields);
  else
    CControlSkinData::Describe(fields);
  SkinDescribeStates(fields, states, States);
  fields.Text("text", text, sizeof text);
  fields.UInt("value1", value1);
  if (old)
    fields.Font("font", font);
  fields.UInt("value2", value2);
  if (old) {
    // The extra value of old records is read and discarded.
    uint32_t dropped = 0;
    fields.UInt("value3", dropped);
  }
}

void CButtonSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  // For minor 8 and below, every state's text style is rebuilt from the font's colour, replacing
  // whatever was loaded.
  if (minor <= 8)
    for (SkinStateRecord & state : states)
      state.style = SkinDefaultTextStyle(font.color);
}

CCheckBoxSkinData::CCheckBoxSkinData(uint32_t kind)
  : CControlSkinData(kind), text{}, transparent(0), pushLikeName{}
{
  for (SkinCheckState & state : states)
    state = SkinCheckState{ {}, {}, SkinDefaultTextStyle(), {} };
}

void CCheckBoxSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  for (int i = 0; i < States; ++i) {
    std::string key = "state" + std::to_string(i);
    fields.Frame((key + ".background").c_str(), states[i].background);
    fields.Part((key + ".box").c_str(), states[i].box);
    fields.Style((key + ".style").c_str(), states[i].style);
    fields.Bytes((key + ".kept").c_str(), states[i].kept, sizeof states[i].kept);
  }
  fields.Text("text", text, sizeof text);
  fields.UInt("transparent", transparent);
  if (fields.Since(17))
    fields.Text("pushLikeName", pushLikeName, sizeof pushLikeName);
}

void CCheckBoxSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  // Minor 8 and below reset each state's style to the default and turn transparency off.
  if (minor <= 8) {
    for (SkinCheckState & state : states)
      state.style = SkinDefaultTextStyle();
    transparent = 0;
  }
}

CGroupBoxSkinData::CGroupBoxSkinData()
  : CControlSkinData(SkinKindGroupBox), titleFrame{}, titleFill(SkinSystemColor(COLOR_BTNFACE)),
    titleStyle(SkinDefaultTextStyle()), titleTransparent(0)
{
}

void CGroupBoxSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Frame("titleFrame", titleFrame);
  fields.Color("titleFill", titleFill);
  fields.Style("titleStyle", titleStyle);
  fields.UInt("titleTransparent", titleTransparent);
}

void CGroupBoxSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  if (minor <= 8) {
    titleStyle = SkinDefaultTextStyle();
    titleTransparent = 0;
  }
}

CStaticSkinData::CStaticSkinData()
  : CControlSkinData(SkinKindStatic), parentBackground(1), style(SkinDefaultTextStyle()), text{},
    disabledStyle{}
{
}

void CStaticSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.UInt("parentBackground", parentBackground);
  fields.Style("style", style);
  fields.Text("text", text, sizeof text);
  if (fields.Since(16))
    fields.Style("disabledStyle", disabledStyle);
}

void CStaticSkinData::AfterLoad(int minor)
{
  CControlSkinData::AfterLoad(minor);
  if (minor <= 8)
    style = SkinDefaultTextStyle(font.color);
}

CCustomSkinData::CCustomSkinData()
  : CControlSkinData(SkinKindCustom), title{}
{
}

void CCustomSkinData::Describe(SkinFields & fields)
{
  CControlSkinData::Describe(fields);
  fields.Text("title", title, sizeof title);
  fields.Properties(properties);
}

const SkinPropertyValue * CCustomSkinData::FindProperty(const char * propertyName) const
{
  // A null name finds nothing. Otherwise the first match wins, so a later property with the same
  // name is never returned.
  if (propertyName == nullptr)
    return nullptr;
  for (const SkinProperty & property : properties)
    if (SameTextIgnoringCase(property.name, propertyName))
      return &property;
  return nullptr;
}

uint32_t CControlSkinData::GetEdgeFlag(Edge edge) const
{
  uint32_t value = 0;
  // Edge picks a 4-byte slot: BottomEdge, 3, reads bytes 12 to 15 of the 20. memcpy reads the flag
  // from the byte array without needing alignment.
  memcpy(&value, reserved2 + 4 * edge, sizeof value);
  return value;
}

void CControlSkinData::SetEdgeFlag(Edge edge, uint32_t value)
{
  // Writes the flag into the same slot that GetEdgeFlag reads, leaving the other bytes untouched.
  memcpy(reserved2 + 4 * edge, &value, sizeof value);
}
