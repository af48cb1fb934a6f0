/*
 * Runs the tooltip window through a fixed cycle. ShowText hides any shown tip, stores the text and
 * starts the delay timer. When that timer fires, OnDelayEnded rereads the cursor and takes the
 * owner's text, and Show sizes the window to the HTML drawer's measure of the text plus the frame
 * borders, places it beside the cursor in the monitor's work area and starts the display timer.
 * The display timer and WM_MOUSELEAVE both end in Hide, which kills both timers. Skin data falls
 * back to the window's own default object whenever the skin offers no tooltip object.
 */
#include "skin/wnd/skin_tooltip_wnd.h"

#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/menu/popup_menu_wnd.h"

#include <algorithm>

namespace {

// The number of placement modes PlacementRect knows (0 to 7); ChoosePlacement tries them in this
// order.
const int kPlacementModes = 8;

LONG Width(const RECT & rect)
{
  return rect.right - rect.left;
}

LONG Height(const RECT & rect)
{
  return rect.bottom - rect.top;
}

// Converts with the system ANSI code page: the first call only measures, the second fills; empty
// input or a failed measure yields an empty string.
std::wstring FromAnsi(const std::string & text)
{
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  if (length > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

} // namespace

BOOL SkinRegisterTooltipClass(HINSTANCE instance)
{
  return SkinRegisterObjectClass(instance, SkinTooltipClass);
}

void SkinUnregisterTooltipClass(HINSTANCE instance)
{
  UnregisterClassW(SkinTooltipClass, instance);
}

// Installs the defaults through the base class, so GetSkinData has an object before any skin is
// set and no kind check or style sheet step runs.
CSkinTooltipWnd::CSkinTooltipWnd()
{
  CSkinWnd::SetSkinData(&defaultSkinData);
}

CSkinTooltipWnd::~CSkinTooltipWnd()
{
  DestroyWindow();
}

// The window starts hidden and of zero size; Show gives it position and size, and the object goes
// along as the creation parameter.
BOOL CSkinTooltipWnd::Create(HWND parent)
{
  window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, SkinTooltipClass, nullptr, WS_POPUP, 0, 0, 0, 0,
                           parent, nullptr, SkinGetEngineInstance(), this);
  return window != nullptr;
}

// The handle is cleared even when there was none, so a second call does nothing.
void CSkinTooltipWnd::DestroyWindow()
{
  if (window != nullptr)
    ::DestroyWindow(window);
  window = nullptr;
}

// The dynamic_cast turns away skin objects of other classes, so callers never get null.
CTooltipSkinData * CSkinTooltipWnd::GetSkinData() const
{
  auto * data = dynamic_cast<CTooltipSkinData *>(CSkinObject::GetSkinData());
  return data != nullptr ? data : const_cast<CTooltipSkinData *>(&defaultSkinData);
}

// Takes only an object of tooltip kind that really is a CTooltipSkinData; anything else, null
// included, drops the areas, reverts to the defaults through CSkinObject (so no areas are rebuilt)
// and returns null rather than the previous object.
CSkinData * CSkinTooltipWnd::SetSkinData(CSkinData * data)
{
  auto * tooltip = data != nullptr && data->GetKind() == SkinKindTooltip ? dynamic_cast<CTooltipSkinData *>(data)
                                                                         : nullptr;
  if (tooltip == nullptr) {
    // The areas of the object it had would outlive their skin.
    DeleteAreas();
    CSkinObject::SetSkinData(&defaultSkinData);
    return nullptr;
  }
  // The drawer takes wide text, so the ANSI style sheet is converted first; an empty sheet clears
  // the styles.
  if (tooltip->styleSheet.empty()) {
    drawer.SetCssStyles(nullptr);
  } else {
    const std::wstring sheet = FromAnsi(tooltip->styleSheet.c_str());
    drawer.SetCssStyles(sheet.c_str());
  }
  // The base rebuilds the areas and the frame rectangles that Borders reads.
  return CSkinWnd::SetSkinData(data);
}

void CSkinTooltipWnd::SetTooltipText(const wchar_t * newText)
{
  text = newText != nullptr ? newText : L"";
}

void CSkinTooltipWnd::ShowText(const std::wstring & newText, const POINT * at)
{
  if (at != nullptr)
    point = *at;
  else
    GetCursorPos(&point);
  // Hiding first removes a shown tip and its timers before the new delay starts; with empty text
  // no timer starts, so the call only hides.
  Hide();
  text = newText;
  if (!text.empty())
    SetTimer(window, DelayTimer, GetSkinData()->initialDelay, nullptr);
}

void CSkinTooltipWnd::Hide()
{
  if (window != nullptr) {
    ShowWindow(window, SW_HIDE);
    KillTimer(window, DelayTimer);
    KillTimer(window, DisplayTimer);
  }
  // Leave tracking ends with each WM_MOUSELEAVE, so the flag is cleared to let the next
  // WM_MOUSEMOVE request it again.
  mouseLeave = 0;
}

RECT CSkinTooltipWnd::Borders() const
{
  CTooltipSkinData * data = GetSkinData();
  // Left and right come from the widths of the side pieces, top and bottom from the heights of the
  // left corners; a Left piece 4 wide gives a left border of 4.
  return RECT{ Width(data->GetFrameRect(Left)), Height(data->GetFrameRect(TopLeft)), Width(data->GetFrameRect(Right)),
               Height(data->GetFrameRect(BottomLeft)) };
}

void CSkinTooltipWnd::OnDelayEnded()
{
  GetCursorPos(&point);
  if (owner != nullptr)
    text = owner->GetTooltipText();
  // Without a text the owner is asked again after the next delay.
  if (!text.empty())
    Show();
}

void CSkinTooltipWnd::Show()
{
  // Hiding kills the delay timer, which would otherwise keep firing while the tip is up.
  Hide();
  HDC dc = ::GetDC(window);
  SIZE size = drawer.MeasureText(dc, text);
  ::ReleaseDC(window, dc);
  const RECT borders = Borders();
  // The measured text plus the borders: a 100 by 16 text with 3-pixel borders all round gives a
  // 106 by 22 window.
  size.cx += borders.left + borders.right;
  size.cy += borders.top + borders.bottom;
  RECT workArea = {};
  SkinGetMonitorRectFromPoint(point.x, point.y, &workArea, TRUE);
  CTooltipSkinData * data = GetSkinData();
  const RECT place = ChoosePlacement(static_cast<int>(data->tipPlacement), point, size, workArea);
  // SWP_NOACTIVATE leaves the activation with the application's window.
  SetWindowPos(window, HWND_TOPMOST, place.left, place.top, Width(place), Height(place),
               SWP_NOCOPYBITS | SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetTimer(window, DisplayTimer, data->displayTime, nullptr);
}

RECT CSkinTooltipWnd::PlacementRect(int mode, POINT at, SIZE size)
{
  // Beside the cursor: right of it, centred on it or left of it; below,
  // level with it or above it.
  const LONG right = at.x + 2;
  const LONG centre = at.x - size.cx / 2;
  const LONG left = at.x - 2 - size.cx;
  const LONG below = at.y + 22;
  const LONG level = at.y - size.cy / 2;
  const LONG above = at.y - 2 - size.cy;
  POINT corner = { right, below };
  switch (mode) {
    case 1: corner = { centre, below }; break;
    case 2: corner = { left, below }; break;
    case 3: corner = { right, level }; break;
    case 4: corner = { left, level }; break;
    case 5: corner = { right, above }; break;
    case 6: corner = { centre, above }; break;
    case 7: corner = { left, above }; break;
    default: break;
  }
  return RECT{ corner.x, corner.y, corner.x + size.cx, corner.y + size.cy };
}

RECT CSkinTooltipWnd::ChoosePlacement(int mode, POINT at, SIZE size, const RECT & workArea)
{
  // PtInRect excludes the right and bottom edges, so a rectangle whose right or bottom edge lies
  // exactly on the work area's edge does not count as fitting.
  const auto fits = [&](const RECT & rect) {
    const POINT topLeft = { rect.left, rect.top };
    const POINT bottomRight = { rect.right, rect.bottom };
    return PtInRect(&workArea, topLeft) && PtInRect(&workArea, bottomRight);
  };
  const RECT own = PlacementRect(mode, at, size);
  if (fits(own))
    return own;
  // The loop starts again from mode 0, so the requested mode is tested twice.
  for (int other = 0; other < kPlacementModes; ++other) {
    const RECT rect = PlacementRect(other, at, size);
    if (fits(rect))
      return rect;
  }
  // Mode 7's rectangle is returned even when it does not fit either.
  return PlacementRect(kPlacementModes - 1, at, size);
}

void CSkinTooltipWnd::DrawFrame(HDC dc, bool)
{
  // A tooltip never takes the activation; it shows the active frame.
  CSkinWnd::DrawFrame(dc, true);
}

void CSkinTooltipWnd::PaintClient()
{
  RECT client = {};
  GetClientRect(window, &client);
  PAINTSTRUCT paint = {};
  // Background and text are drawn into a memory bitmap the size of the client and copied in one
  // BitBlt; the inner scope releases the bitmap before EndPaint.
  HDC dc = BeginPaint(window, &paint);
  {
    CBitmapDC buffer(dc, Width(client), Height(client));
    CTooltipSkinData * data = GetSkinData();
    SkinDrawImagePart(data->GetOwner(), buffer, client, data->GetImagePart(Client), data->backgroundColor, true,
                      false);
    drawer.DrawText(buffer, text, client);
    BitBlt(dc, 0, 0, Width(client), Height(client), buffer, 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT CSkinTooltipWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT:
      PaintClient();
      return 0;
    // The cleanup returns here and is not passed on to CSkinWnd::WindowProc.
    case WM_NCDESTROY:
      RemovePropW(window, SkinThisProperty);
      CSkinWnd::OnNcDestroy();
      window = nullptr;
      return 0;
    case WM_NCCALCSIZE: {
      // With wParam set, the first rectangle of NCCALCSIZE_PARAMS is the proposed window rectangle
      // and becomes the client rectangle; the base menu bar is empty, so only the borders are
      // taken off.
      RECT & proposed =
        wParam ? reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0] : *reinterpret_cast<RECT *>(lParam);
      RECT menuBar = {};
      GetMenuBarRect(&menuBar);
      const RECT borders = Borders();
      proposed.left += borders.left;
      proposed.right -= borders.right;
      proposed.top += Height(menuBar) + borders.top;
      proposed.bottom -= borders.bottom;
      return 0;
    }
    case WM_NCPAINT:
      NcPaint();
      return 0;
    case WM_TIMER:
      if (wParam == DelayTimer)
        OnDelayEnded();
      else if (wParam == DisplayTimer)
        Hide();
      break;
    case WM_MOUSEMOVE:
      // The flag keeps TrackMouseEvent to one call until Hide clears it.
      if (mouseLeave == 0) {
        TRACKMOUSEEVENT track = { sizeof track, TME_LEAVE, window, HOVER_DEFAULT };
        TrackMouseEvent(&track);
        mouseLeave = 1;
      }
      break;
    case WM_MOUSELEAVE:
      Hide();
      break;
    default:
      break;
  }
  return CSkinWnd::WindowProc(message, wParam, lParam);
}
