// The skinned controls of a skinned window's descendants: attached by kind,
// re-skinned, detached, and moved with the window's edges.
#include "skin/wnd/skin_wnd.h"

#include "skin/ctrl/control_factory.h"
#include "skin/ctrl/skin_control.h"
#include "skin/data/control_data.h"
#include "skin/data/skin_data_man.h"
#include "skin/data/window_data.h"
#include "skin/lib/skin_wnd_man.h"

#include <vector>

CSkinData * CSkinWnd::FindChildSkinData(CSkinData * parent, uint32_t controlId, uint32_t kind)
{
  if (parent == nullptr)
    return nullptr;
  for (const auto & child : parent->GetChildren()) {
    CSkinData * data = child.second.get();
    if (data->GetKind() != kind)
      continue;
    // A tooltip object has no control id: the first one answers.
    auto * control = dynamic_cast<CControlSkinData *>(data);
    if (kind == SkinKindTooltip || (control != nullptr ? control->controlId : 0) == controlId)
      return data;
  }
  return nullptr;
}

CSkinData * CSkinWnd::FindChildSkinData(uint32_t kind, uint32_t controlId) const
{
  return FindChildSkinData(skinData, controlId, kind);
}

CSkinWnd * CSkinWnd::FindChildControl(HWND child) const
{
  auto found = children.find(child);
  if (found == children.end())
    return nullptr;
  // The registry may have let the control go another way (its window
  // re-registered, the engine reset): only a registered object is used.
  if (SkinGetWndMan().FindSkinWnd(child) != found->second)
    return nullptr;
  return found->second;
}

void CSkinWnd::AttachChildren(HWND parent, CSkinData * data)
{
  if (parent == nullptr)
    return;
  // Attaching may create or destroy windows: collect the list first.
  std::vector<HWND> list;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    list.push_back(child);
  for (HWND child : list)
    if (IsWindow(child))
      AttachChild(child, data);
}

int CSkinWnd::AttachChild(HWND child, CSkinData * data)
{
  auto controlId = uint32_t(GetWindowLongW(child, GWL_ID));
  AttachChildren(child, data);
  uint32_t kind = SkinGetWindowKind(child);
  if (kind == 0)
    return 0;
  CSkinWndMan & registry = SkinGetWndMan();
  // Link controls look like statics.
  uint32_t lookup = kind == SkinKindLinkWnd ? uint32_t(SkinKindStatic) : kind;
  CSkinData * object = FindChildSkinData(data, controlId, lookup);
  if (object == nullptr && registry.GetSkinDataMan() != nullptr)
    object = registry.GetSkinDataMan()->FindObjectByKind(lookup);
  bool known = children.count(child) != 0;
  if (object == nullptr) {
    if (known) {
      children.erase(child);
      registry.RemoveWindow(child, false);
    }
    return 1;
  }
  if (!known) {
    CSkinControl * control = SkinCreateControl(kind, this);
    if (control == nullptr)
      return 1;
    if (!registry.AddWindow(control, child)) {
      delete control;
      return 1;
    }
    control->SetSkinData(object);
    children[child] = control;
    // A control its parent keeps unskinned is not kept registered.
    if (control->Attach(child) == nullptr) {
      children.erase(child);
      registry.RemoveWindow(child, false);
    }
    return 1;
  }
  CSkinWnd * control = FindChildControl(child);
  if (control != nullptr && control->GetHandle() == child)
    control->SetSkinData(object);
  else
    children.erase(child);
  return 1;
}

void CSkinWnd::DetachChildren(HWND parent)
{
  std::vector<HWND> list;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    list.push_back(child);
  for (HWND child : list)
    DetachChildTree(child);
}

void CSkinWnd::DetachChildTree(HWND child)
{
  DetachChildren(child);
  SkinGetWndMan().RemoveWindow(child, false);
  children.erase(child);
}

namespace {

// Kinds whose controls follow the owner's edges (status bars, rebars and
// the engine's own windows do not).
bool IsAnchoredKind(uint32_t kind)
{
  return (kind >= SkinKindButton && kind <= SkinKindStatic) || kind == SkinKindTab ||
         kind == SkinKindControlBar || (kind >= SkinKindScrollControl && kind <= SkinKindMonthCalendar) ||
         kind == SkinKindHeader || kind == SkinKindAnimate || kind == SkinKindLinkWnd;
}

// One direction: both edges stretch, the far edge alone keeps the size and
// the distance to that edge, otherwise the design position stays.
void AnchorSpan(bool nearEdge, bool farEdge, LONG designFar, LONG newFar, LONG & low, LONG & high)
{
  if (farEdge && nearEdge) {
    high = newFar - (designFar - high);
  }
  else if (farEdge) {
    LONG size = high - low;
    high = newFar - (designFar - high);
    low = high - size;
  }
}

} // namespace

bool SkinComputeAnchoredRect(CSkinData * owner, CSkinData * control, const RECT & newSize, RECT * rect)
{
  auto * frame = dynamic_cast<CWndSkinData *>(owner);
  auto * data = dynamic_cast<CControlSkinData *>(control);
  if (frame == nullptr || data == nullptr || !data->placement)
    return false;
  uint32_t kind = owner->GetKind();
  if (kind != SkinKindFrameWnd && kind != SkinKindPopupMenu && kind != SkinKindResizeableShapeWnd)
    return false;
  bool left = data->GetEdgeFlag(CControlSkinData::LeftEdge) != 0;
  bool top = data->GetEdgeFlag(CControlSkinData::TopEdge) != 0;
  bool right = data->GetEdgeFlag(CControlSkinData::RightEdge) != 0;
  bool bottom = data->GetEdgeFlag(CControlSkinData::BottomEdge) != 0;
  if (!left && !top && !right && !bottom)
    return false;
  RECT design = frame->GetFrameSize();
  *rect = data->rect;
  AnchorSpan(left, right, design.right, newSize.right, rect->left, rect->right);
  AnchorSpan(top, bottom, design.bottom, newSize.bottom, rect->top, rect->bottom);
  return true;
}

int CSkinWnd::AnchorChildren(const RECT & newSize)
{
  int moved = 0;
  std::vector<HWND> list;
  for (const auto & entry : children)
    list.push_back(entry.first);
  for (HWND child : list) {
    CSkinWnd * control = FindChildControl(child);
    CSkinData * data = control != nullptr ? control->GetSkinData() : nullptr;
    RECT rect = {};
    if (data == nullptr || !IsAnchoredKind(data->GetKind()) ||
        !SkinComputeAnchoredRect(skinData, data, newSize, &rect))
      continue;
    ::MoveWindow(child, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
    ++moved;
  }
  return moved;
}
