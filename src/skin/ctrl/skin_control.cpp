/*
 * Provides the common base for skinned child controls. Attach asks the parent whether to skin the
 * window, finds the control's own skin object by owner, kind and control ID, then subclasses,
 * lends the skin font and may move the window to the object's placement. Fonts are lent by posting
 * a save request followed by WM_SETFONT, so the control's own font is stored once and given back
 * on detach or when the skin no longer supplies a font. Mouse moves start hover tracking and the
 * tooltip, and leaving ends them. Painting goes through an off-screen bitmap that is copied out
 * clipped to the window region.
 */
#include "skin/ctrl/skin_control.h"

#include "skin/data/control_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/lib/skin_wnd_man.h"
#include "skin/wnd/skin_messages.h"
#include "skin/wnd/skin_tooltip.h"

namespace {

CControlSkinData * AsControlData(CSkinData * data)
{
  return dynamic_cast<CControlSkinData *>(data);
}

} // namespace

// The owner is kept as a window handle. Later lookups go through the window manager by that
// handle, not through the pointer.
CSkinControl::CSkinControl(CSkinWnd * owner, uint32_t kind)
  : savedFont(nullptr), hover(0), ownerWindow(owner != nullptr ? owner->GetHandle() : nullptr), kind(kind)
{
}

// The window region belongs to the window once SetWindowRgn took it, so the
// control leaves it to the system rather than deleting it a second time.
CSkinControl::~CSkinControl() = default;

void CSkinControl::Paint(HDC)
{
}

bool CSkinControl::TakesFont() const
{
  return kind != SkinKindProgressBar && kind != SkinKindScrollBar && kind != SkinKindSlider && kind != SkinKindSpin;
}

// Needs window set, because the control ID is read from it. Rich edits without their own object
// fall back to an edit object with the same ID.
CSkinData * CSkinControl::FindOwnChildData() const
{
  CSkinWnd * owner = SkinGetWndMan().FindFrameSkinWnd(ownerWindow);
  if (owner == nullptr)
    return nullptr;
  auto id = uint32_t(GetWindowLongW(window, GWL_ID));
  CSkinData * data = owner->FindChildSkinData(kind, id);
  if (data == nullptr && kind == SkinKindRichEdit)
    data = owner->FindChildSkinData(SkinKindEdit, id);
  return data;
}

void CSkinControl::ApplyFont(CSkinData * data, BOOL redraw)
{
  CControlSkinData * control = AsControlData(data);
  if (control != nullptr && control->fontFlag)
    PostFont(window, control->GetFont(), redraw);
}

// With nothing saved there is nothing to give back. Clearing savedFont lets the next PostFont save
// the control's font again.
void CSkinControl::GiveFontBack(BOOL redraw)
{
  if (savedFont == nullptr)
    return;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(savedFont), redraw);
  savedFont = nullptr;
}

WNDPROC CSkinControl::Attach(HWND handle)
{
  auto id = WPARAM(GetWindowLongW(handle, GWL_ID));
  HWND parent = GetParent(handle);
  // A nonzero reply to the query from the parent refuses skinning for this control.
  if (parent != nullptr && SendMessageW(parent, SkinMsgPreSkinQuery, id, reinterpret_cast<LPARAM>(handle)) != 0)
    return nullptr;
  // window is set only long enough to read the control ID, then cleared again before the base
  // attach.
  window = handle;
  CSkinData * child = FindOwnChildData();
  window = nullptr;
  // The child object is installed before subclassing, so the first skinned paint already uses it.
  if (child != nullptr)
    CSkinWnd::SetSkinData(child);
  WNDPROC previous = CSkinWnd::Attach(handle);
  if (previous == nullptr || child == nullptr) {
    // When attached but without a child object, the font comes from whatever skin data was set
    // before.
    if (previous != nullptr)
      ApplyFont(skinData, TRUE);
    return previous;
  }
  // With a placement, the font is posted without redraw, since MoveWindow repaints anyway.
  ApplyFont(child, child->placement ? FALSE : TRUE);
  if (child->placement)
    MoveWindow(&child->rect, TRUE);
  return previous;
}

CSkinData * CSkinControl::SetSkinData(CSkinData * data)
{
  CSkinData * previous = CSkinWnd::SetSkinData(data);
  // Before attach, the data is only stored.
  if (window == nullptr)
    return previous;
  // The control's own child object overrides the data passed in. With a placement, the move
  // repaints, so the full redraw below is skipped.
  if (CSkinData * child = FindOwnChildData()) {
    CSkinWnd::SetSkinData(child);
    if (child->placement) {
      ApplyFont(child, FALSE);
      MoveWindow(&child->rect, TRUE);
      return previous;
    }
  }
  CControlSkinData * control = AsControlData(skinData);
  if (control != nullptr && control->fontFlag)
    PostFont(window, control->GetFont(), FALSE);
  else
    GiveFontBack(FALSE);
  // Redraws the frame and client with erasing, synchronously, so the new skin shows at once.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  return previous;
}

void CSkinControl::PostFont(HWND target, HFONT font, BOOL redraw)
{
  if (!TakesFont())
    return;
  // Through the queue, so the control stores its own font before the new one arrives.
  if (savedFont == nullptr)
    PostMessageW(target, SkinMsgSaveFont, 0, 0);
  PostMessageW(target, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

void CSkinControl::Detach()
{
  // The original font is restored while still subclassed, before the base detach.
  if (TakesFont())
    GiveFontBack(TRUE);
  CSkinWnd::Detach();
}

CSkinData * CSkinControl::GetTooltipSkinData()
{
  if (CSkinWnd * frame = SkinGetWndMan().FindFrameSkinWnd(window))
    return frame->FindChildSkinData(SkinKindTooltip, 0);
  return CSkinObject::GetTooltipSkinData();
}

LRESULT CSkinControl::OnNcDestroy()
{
  if (IsWindow(ownerWindow))
    SendMessageW(ownerWindow, SkinMsgControlDestroyed, reinterpret_cast<WPARAM>(window), 0);
  return CSkinWnd::OnNcDestroy();
}

void CSkinControl::RenewHoverTracking()
{
  if (!hover)
    return;
  // Asks for a leave notice only; no hover timing is requested.
  TRACKMOUSEEVENT track = { sizeof track, TME_LEAVE, window, HOVER_DEFAULT };
  TrackMouseEvent(&track);
}

void CSkinControl::TrackHover()
{
  // Only the first move after entering does any work. Later moves return at once.
  if (hover)
    return;
  // hover is set before the hook and tooltip, so a redraw there already sees IsHovered.
  hover = 1;
  RenewHoverTracking();
  OnHoverStart();
  ShowTooltip();
}

void CSkinControl::OnHoverEnd()
{
  Redraw();
}

void CSkinControl::OnHoverStart()
{
  Redraw();
}

void CSkinControl::OnMouseLeave()
{
  if (!hover)
    return;
  // hover is cleared before OnHoverEnd, so its redraw shows the normal look.
  hover = 0;
  OnHoverEnd();
  // Moving onto the control's own visible tooltip keeps the tooltip.
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  if (tooltip != nullptr && IsWindowVisible(tooltip->GetHandle())) {
    POINT cursor = {};
    RECT rect = {};
    GetCursorPos(&cursor);
    ::GetWindowRect(tooltip->GetHandle(), &rect);
    if (PtInRect(&rect, cursor))
      return;
  }
  HideTooltip();
}

void CSkinControl::OnPaint()
{
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client = {};
  GetClientRect(window, &client);
  {
    // The inner block destroys the bitmap DC before EndPaint releases the screen DC.
    CBitmapDC buffer(dc, client.right, client.bottom);
    Paint(buffer);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into the empty region made above. With no region it reports neither
    // simple nor complex, and the copy is unclipped.
    int kindOfRegion = GetWindowRgn(window, region);
    bool clipped = kindOfRegion == SIMPLEREGION || kindOfRegion == COMPLEXREGION;
    if (clipped)
      SelectClipRgn(dc, region);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    if (clipped)
      SelectClipRgn(dc, nullptr);
    DeleteObject(region);
  }
  EndPaint(window, &paint);
}

void CSkinControl::Redraw()
{
  // No erase is requested: WM_ERASEBKGND is swallowed, and Paint covers the whole client area.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

void CSkinControl::PostSkinUpdate()
{
  if (window != nullptr && skinData != nullptr)
    PostMessageW(window, SkinMsgControlSkinUpdate, 0, 0);
}

LRESULT CSkinControl::CallQuietly(UINT message, WPARAM wParam, LPARAM lParam)
{
  HWND handle = window;
  LONG style = GetWindowLongW(handle, GWL_STYLE);
  // The qualified call runs this class's handling, not the subclass's override, so a subclass
  // calling this from its own WindowProc does not recurse. The style is restored only if the
  // window survived.
  SetWindowLongW(handle, GWL_STYLE, style & ~WS_VISIBLE);
  LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
  if (IsWindow(handle))
    SetWindowLongW(handle, GWL_STYLE, style);
  return result;
}

HFONT CSkinControl::GetFont()
{
  return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

void CSkinControl::PaintBackgroundWindow(HDC dc)
{
  SendMessageW(FindBackgroundWindow(), SkinMsgChildBackground, reinterpret_cast<WPARAM>(dc),
               reinterpret_cast<LPARAM>(window));
}

LRESULT CSkinControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT:
      OnPaint();
      return 0;
    // Swallowed, so the control never receives it.
    case WM_UPDATEUISTATE:
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      OnNcDestroy();
      return 0;
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Keyboard and mouse presses hide the tooltip, then go on to the control.
      HideTooltip();
      break;
    case WM_MOUSEMOVE:
      TrackHover();
      break;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      break;
    case SkinMsgSaveFont:
      // Stores the control's current font, before the posted skin font replaces it.
      savedFont = GetFont();
      return 0;
    default:
      break;
  }
  return CSkinWnd::WindowProc(message, wParam, lParam);
}
