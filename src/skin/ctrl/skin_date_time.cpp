/*
 * Skins a date-time picker. Paint draws the background and text from the skin and a drop button
 * unless the picker has the up-down style. Clicking the drop button opens a month calendar created
 * here in place of the picker's own. A nested message loop runs it until a date is clicked,
 * another click lands elsewhere, the loop gets a quit or error, or the calendar is otherwise
 * closed. The picked date is set on the picker and the parent gets the drop-down and close-up
 * notices the picker itself would send. The dropDown handle is the shared state: null means
 * closed, and every path checks it after calls that may close the calendar.
 */
#include "skin/ctrl/skin_date_time.h"

#include "skin/ctrl/control_border.h"
#include "skin/data/bar_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_lib.h"

#include <windowsx.h>

namespace {

// Width in pixels of the drop button at the right edge. Example: a client 150 wide gives a button
// from x 133 to 150.
const int DropButtonWidth = 17;
const WPARAM PickerChildId = 1000;  // the picker's own child (its up-down or edit)

} // namespace

CSkinDateTime::CSkinDateTime(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindDateTime), dropDown(nullptr)
{
}

CSkinDateTime::~CSkinDateTime()
{
  // The calendar is destroyed when the picker object goes away.
  CloseDropDown();
}

WNDPROC CSkinDateTime::Attach(HWND handle)
{
  WNDPROC previous = CSkinControl::Attach(handle);
  LONG style = GetWindowLongW(handle, GWL_STYLE);
  // The flag is cleared only when skinning succeeded; a refused picker keeps its style.
  if (previous != nullptr && (style & DTS_APPCANPARSE))
    SetWindowLongW(handle, GWL_STYLE, style & ~DTS_APPCANPARSE);
  return previous;
}

RECT CSkinDateTime::GetDropButtonRect() const
{
  RECT client = {};
  GetClientRect(window, &client);
  client.left = client.right - DropButtonWidth;
  return client;
}

void CSkinDateTime::DrawDropButton(HDC dc, const RECT & rect)
{
  auto * data = dynamic_cast<CDateTimeSkinData *>(skinData);
  if (data == nullptr)
    return;
  // When open, the pressed image is preferred, falling back to normal if it is empty. When closed,
  // the order is reversed.
  int first = dropDown != nullptr ? CDateTimeSkinData::DropPressed : CDateTimeSkinData::DropNormal;
  int second = dropDown != nullptr ? CDateTimeSkinData::DropNormal : CDateTimeSkinData::DropPressed;
  const SkinImageFrame * chosen = nullptr;
  if (IsWindowEnabled(window)) {
    chosen = SkinImagePartIsEmpty(data->dropButton[first]) ? &data->dropButton[second] : &data->dropButton[first];
  }
  else {
    const SkinImageFrame & disabled = data->dropButton[CDateTimeSkinData::DropDisabled];
    // An empty disabled image falls back to the enabled choice for the current open state.
    chosen = SkinImagePartIsEmpty(disabled) ? &data->dropButton[first] : &disabled;
  }
  // With no usable image at all, the system combo arrow is drawn. The rect is copied because
  // DrawFrameControl takes a non-const pointer.
  if (SkinImagePartIsEmpty(*chosen)) {
    RECT button = rect;
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
    return;
  }
  SkinDrawImageFrame(data->GetOwner(), dc, rect, *chosen, GetSysColor(COLOR_BTNFACE), true,
                     SkinIsRtlWindow(window) != 0);
}

void CSkinDateTime::Paint(HDC dc)
{
  auto * data = dynamic_cast<CDateTimeSkinData *>(skinData);
  if (data == nullptr) {
    // Without a skin object the picker shows its own face.
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    return;
  }
  // At most 100 characters of the picker's text are shown.
  wchar_t text[101] = {};
  GetWindowTextW(window, text, 101);
  RECT client = {};
  GetClientRect(window, &client);
  bool enabled = IsWindowEnabled(window) != 0;
  SkinDrawImagePart(data->GetOwner(), dc, client, enabled ? data->enabledBackground : data->disabledBackground,
                    enabled ? data->color1 : data->disabledColor, true, SkinIsRtlWindow(window) != 0);
  SkinDrawTextWithStyle(dc, enabled ? data->enabledStyle : data->disabledStyle, client, text, -1, DT_VCENTER);
  // Up-down pickers have no drop button to draw.
  if (!(GetWindowLongW(window, GWL_STYLE) & DTS_UPDOWN))
    DrawDropButton(dc, GetDropButtonRect());
}

LRESULT CSkinDateTime::OnNcPaint(WPARAM wParam, LPARAM lParam)
{
  auto * data = dynamic_cast<CControlSkinData *>(skinData);
  // Without a skin border image, the picker paints its own non-client area.
  if (data == nullptr || SkinImagePartIsEmpty(data->background))
    return CSkinControl::WindowProc(WM_NCPAINT, wParam, lParam);
  // The helper gets a callback that runs the picker's own non-client painting for a given region.
  // The callback skips this class's handler, so it cannot re-enter here.
  SkinPaintControlBorder(window, *data,
                         [&](WPARAM region) { return CSkinWnd::WindowProc(WM_NCPAINT, region, lParam); });
  return 0;
}

void CSkinDateTime::Notify(UINT code)
{
  NMHDR header = {};
  header.hwndFrom = window;
  header.idFrom = UINT_PTR(GetWindowLongW(window, GWL_ID));
  header.code = code;
  SendMessageW(GetParent(window), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CSkinDateTime::CloseDropDown()
{
  if (dropDown == nullptr)
    return;
  HWND closing = dropDown;
  // The member is cleared before DestroyWindow, so code run during destruction, and the loop in
  // RunDropDown, already see the calendar as closed.
  dropDown = nullptr;
  DestroyWindow(closing);
}

void CSkinDateTime::OpenDropDown()
{
  RECT rect = {};
  ::GetWindowRect(window, &rect);
  // The calendar starts at zero size at the picker's bottom-left in screen coordinates and is
  // sized after its date is set.
  dropDown = CreateWindowExW(0, MONTHCAL_CLASSW, L"MonthCal32", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER,
                             rect.left, rect.bottom, 0, 0, GetParent(window), nullptr, SkinGetEngineInstance(),
                             nullptr);
  if (dropDown == nullptr)
    return;
  SYSTEMTIME date = {};
  SendMessageW(window, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
  Notify(DTN_DROPDOWN);
  // The parent's DTN_DROPDOWN handler may have closed the calendar.
  if (dropDown == nullptr)
    return;
  SendMessageW(dropDown, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
  RECT least = {};
  // Sizes the calendar to the smallest rectangle that shows a full month.
  SendMessageW(dropDown, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&least));
  ::MoveWindow(dropDown, rect.left, rect.bottom, least.right - least.left, least.bottom - least.top, TRUE);
}

// A quit request ends the loop and is posted again for the loop outside.
LRESULT CSkinDateTime::RunDropDown()
{
  MSG message = {};
  while (dropDown != nullptr) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessage returns 0 for WM_QUIT and -1 on failure. Both close the calendar, and the loop's
    // result is always 1.
    if (got == 0 || got == -1) {
      CloseDropDown();
      if (got == 0)
        PostQuitMessage(int(message.wParam));
      return 1;
    }
    if (message.hwnd == dropDown) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      // Only a button release that lands on a calendar date picks it. Navigation clicks keep the
      // loop running.
      if (message.message != WM_LBUTTONUP || dropDown == nullptr)
        continue;
      MCHITTESTINFO hit = {};
      hit.cbSize = MCHITTESTINFO_V1_SIZE;
      hit.pt = message.pt;
      ScreenToClient(dropDown, &hit.pt);
      if (SendMessageW(dropDown, MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) != LRESULT(MCHT_CALENDARDATE))
        continue;
      SYSTEMTIME date = {};
      SendMessageW(dropDown, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&date));
      // Time fields are zeroed, so the picker gets the date at midnight.
      date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
      CloseDropDown();
      // The picker may have been detached while the loop ran.
      if (window == nullptr)
        return 1;
      Notify(DTN_CLOSEUP);
      SendMessageW(window, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
      InvalidateRect(window, nullptr, FALSE);
      return 1;
    }
    // Any press outside the calendar closes it without changing the date. The press itself is not
    // dispatched.
    if (message.message == WM_LBUTTONDOWN || message.message == WM_NCLBUTTONDOWN) {
      CloseDropDown();
      return 1;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 1;
}

LRESULT CSkinDateTime::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
  // Clicks arriving while the calendar is open are swallowed.
  if (dropDown != nullptr)
    return 1;
  RECT button = GetDropButtonRect();
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  if (!PtInRect(&button, point))
    return CSkinControl::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
  OpenDropDown();
  // Redrawn before the loop so the button shows its open look. RunDropDown does not return until
  // the calendar closes.
  Redraw();
  return RunDropDown();
}

LRESULT CSkinDateTime::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_NOTIFY:
      // Changes from the picker's own child are repainted after the picker handles them.
      if (wParam == PickerChildId) {
        LRESULT result = CSkinControl::WindowProc(message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return result;
      }
      break;
    case WM_NCPAINT:
      return OnNcPaint(wParam, lParam);
    case WM_LBUTTONDOWN:
      return OnLButtonDown(wParam, lParam);
    case DTM_GETMONTHCAL:
      // Reports this class's calendar, or null when closed.
      return reinterpret_cast<LRESULT>(dropDown);
    default:
      break;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}
