/*
 * Keeps each skinned object's skin object and tooltip text, and links it to the single tooltip
 * window held in this file's static pointer. Showing a tip styles that window from the skin's
 * tooltip object, makes this object its owner and passes the text. Hiding acts only while this
 * object owns the window; destruction also clears the owner.
 */
#include "skin/wnd/skin_object.h"

#include "skin/data/skin_data_man.h"
#include "skin/wnd/skin_tooltip.h"

namespace {

SkinTooltipWindow * tooltipWindow = nullptr;

} // namespace

SkinTooltipWindow * SkinGetTooltipWnd()
{
  return tooltipWindow;
}

void SkinSetTooltipWnd(SkinTooltipWindow * tooltip)
{
  tooltipWindow = tooltip;
}

CSkinObject::CSkinObject()
  : skinData(nullptr)
{
}

CSkinObject::~CSkinObject()
{
  // The tooltip must not ask a deleted owner for its text.
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  if (tooltip != nullptr && tooltip->GetOwner() == this) {
    tooltip->Hide();
    tooltip->SetOwner(nullptr);
  }
}

CSkinData * CSkinObject::SetSkinData(CSkinData * data)
{
  CSkinData * previous = skinData;
  skinData = data;
  return previous;
}

std::wstring CSkinObject::GetTooltipText()
{
  return tooltipText;
}

void CSkinObject::SetTooltipText(const wchar_t * text)
{
  // Null is stored as empty text, for which ShowTooltip shows nothing.
  tooltipText = text != nullptr ? text : L"";
}

CSkinData * CSkinObject::GetTooltipSkinData()
{
  if (skinData == nullptr || skinData->GetOwner() == nullptr)
    return nullptr;
  // The tooltip's style is looked up by kind in the skin that owns this object's skin data; null
  // without one.
  return skinData->GetOwner()->FindObjectByKind(SkinKindTooltip);
}

void CSkinObject::HideTooltip()
{
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  if (tooltip != nullptr && tooltip->GetOwner() == this)
    tooltip->Hide();
}

void CSkinObject::ShowTooltip()
{
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  if (tooltipText.empty() || tooltip == nullptr)
    return;
  tooltip->SetSkinData(GetTooltipSkinData());
  tooltip->SetOwner(this);
  // GetTooltipText is virtual, so a derived class supplies the text that is stored and shown.
  tooltipText = GetTooltipText();
  tooltip->ShowText(tooltipText);
}

const char * CSkinObject::GetSkinName() const
{
  return skinData != nullptr ? skinData->GetName() : nullptr;
}

uint32_t CSkinObject::GetSkinKind() const
{
  return skinData != nullptr ? skinData->GetKind() : 0;
}
