/*
 * Gives area skin data, and its caption button, caption text and menu bar kinds, their defaults
 * and their field descriptions. Each Describe first calls its base and then adds its own fields,
 * and version checks let older records be read. Caption text data also builds a part resource from
 * its image and frees it again.
 */
#include "skin/data/area_data.h"

#include "skin/data/skin_fields.h"

CAreaSkinData::CAreaSkinData(uint32_t kind)
  : CSkinData(kind), anchor(0), image{}, areaId(1000), visibility(0), text{}
{
  // A 20 by 20 rectangle at (1,1) that stays in place until loaded data replaces it.
  rect = RECT{ 1, 1, 21, 21 };
}

void CAreaSkinData::Describe(SkinFields & fields)
{
  CSkinData::Describe(fields);
  fields.Part("image", image);
  // rect is described here only while Before(8) holds; for later formats this Describe leaves it
  // alone.
  if (fields.Before(8))
    fields.Rect("rect", rect);
  fields.UInt("anchor", anchor);
  fields.UInt("areaId", areaId);
  // Records older than 11 leave visibility at 0 and text empty, as the constructor set them.
  if (fields.Since(11)) {
    fields.UInt("visibility", visibility);
    fields.Text("text", text, sizeof text);
  }
}

CCaptionButtonSkinData::CCaptionButtonSkinData()
  : CAreaSkinData(SkinKindCaptionButton), hoverImage{}, pressedImage{}, disabledImage{}, action(0), toggle(0)
{
}

void CCaptionButtonSkinData::Describe(SkinFields & fields)
{
  CAreaSkinData::Describe(fields);
  fields.Part("hoverImage", hoverImage);
  fields.Part("pressedImage", pressedImage);
  fields.Part("disabledImage", disabledImage);
  fields.UInt("action", action);
  fields.UInt("toggle", toggle);
}

// Sets region mode 2 and vertical alignment 1, which the header's field notes call or and centre.
// Horizontal alignment is 0, which is left.
CCaptionStaticSkinData::CCaptionStaticSkinData()
  : CAreaSkinData(SkinKindCaptionStatic), textSource(0), leftStays(0), topStays(0), rightFollows(0),
    bottomFollows(0), keptValue(0), regionMode(2), font(SkinDefaultFont(SkinControlFace)),
    style(SkinDefaultTextStyle()), fixedText{}, horizontalAlign(0), verticalAlign(1)
{
}

CCaptionStaticSkinData::~CCaptionStaticSkinData()
{
  // The destructor frees the part resource as well, so data destroyed without a FreeResources call
  // still releases it.
  FreePartResource(partResource);
}

void CCaptionStaticSkinData::FreeResources()
{
  FreePartResource(partResource);
}

void CCaptionStaticSkinData::CreateResources()
{
  // The resource is built from image, the area's picture, for the data's owner.
  CreatePartResource(GetOwner(), image, partResource);
}

void CCaptionStaticSkinData::Describe(SkinFields & fields)
{
  CAreaSkinData::Describe(fields);
  fields.UInt("textSource", textSource);
  fields.UInt("leftStays", leftStays);
  fields.UInt("topStays", topStays);
  fields.UInt("rightFollows", rightFollows);
  fields.UInt("bottomFollows", bottomFollows);
  fields.UInt("keptValue", keptValue);
  fields.UInt("regionMode", regionMode);
  fields.Font("font", font);
  fields.Style("style", style);
  fields.Text("fixedText", fixedText, sizeof fixedText);
  fields.UInt("horizontalAlign", horizontalAlign);
  fields.UInt("verticalAlign", verticalAlign);
}

CMenuBarSkinData::CMenuBarSkinData()
  : CAreaSkinData(SkinKindMenuBar), font(SkinDefaultFont(SkinWindowFace)), normalStyle{}, disabledStyle{},
    hotStyle{}, hotFill(0x727272), hotFrame{}, pressedStyle{}, pressedFill(0xE07272), pressedFrame{},
    mdiButtons{}, background{}
{
}

void CMenuBarSkinData::Describe(SkinFields & fields)
{
  CAreaSkinData::Describe(fields);
  fields.Font("font", font);
  fields.Style("normalStyle", normalStyle);
  fields.Style("disabledStyle", disabledStyle);
  fields.Style("hotStyle", hotStyle);
  fields.Color("hotFill", hotFill);
  fields.Frame("hotFrame", hotFrame);
  fields.Style("pressedStyle", pressedStyle);
  fields.Color("pressedFill", pressedFill);
  fields.Frame("pressedFrame", pressedFrame);
  // Older records leave the MDI buttons (before 2) and the background frame (before 3)
  // zero-initialised.
  if (fields.Since(2))
    fields.Array("mdiButton", mdiButtons);
  if (fields.Since(3))
    fields.Frame("background", background);
}
