/*
 * Skins a group box. The box is made transparent, so its parent and siblings show through.
 * LayoutTitle places the title from the text size, the title frame's margins and the alignment
 * style, with the border line at the title's vertical middle. The title area is filled from the
 * background window when it is transparent or when it has just moved. Text and font changes are
 * run with the box hidden, then exactly the old or new title area is repainted. Painting is done
 * directly on the paint DC, after which overlapping later siblings are redrawn over it.
 */
#include "skin/ctrl/skin_group_box.h"

#include "skin/data/control_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"

#include <algorithm>
#include <cwchar>

CSkinGroupBox::CSkinGroupBox(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindGroupBox), lastTitle{}, titleMoved(0)
{
}

CGroupBoxSkinData * CSkinGroupBox::GetGroupSkinData() const
{
  return dynamic_cast<CGroupBoxSkinData *>(skinData);
}

void CSkinGroupBox::LayoutTitle(HDC dc, const wchar_t * text, int length, RECT * title, RECT * border)
{
  CGroupBoxSkinData * data = GetGroupSkinData();
  RECT margins = data != nullptr ? data->titleFrame.margins : RECT{};
  HGDIOBJ oldFont = SelectObject(dc, GetFont());
  SIZE extent = {};
  // Empty text is measured as one letter, so the title keeps a one-line height.
  if (length > 0)
    GetTextExtentPoint32W(dc, text, length, &extent);
  else
    GetTextExtentPoint32W(dc, L"A", 1, &extent);
  SelectObject(dc, oldFont);
  int width = extent.cx + margins.left + margins.right;
  int height = extent.cy + margins.top + margins.bottom;
  RECT client = {};
  GetClientRect(window, &client);
  title->top = client.top;
  title->bottom = client.top + height;
  // BS_CENTER is the left and right bits together. Masking gives left, right, both (center), or
  // neither, which lays out like left.
  LONG align = GetWindowLongW(window, GWL_STYLE) & BS_CENTER;
  if (align == BS_CENTER) {
    // Example: client 200 wide, title 60 wide → center 70–130; right 136–196 (left never below 2);
    // left 4–64 (right never past 198).
    title->left = client.left + (client.right - client.left - width) / 2;
    title->right = title->left + width;
  }
  else if (align == BS_RIGHT) {
    title->right = client.right - 4;
    title->left = std::max<LONG>(title->right - width, client.left + 2);
  }
  else {
    title->left = 4;
    title->right = std::min<LONG>(width + 4, client.right - 2);
  }
  *border = client;
  // Example: a title 16 high puts the border's top at 8, so the line runs through the title.
  border->top = (title->top + title->bottom) / 2;
}

RECT CSkinGroupBox::MeasureTitle()
{
  wchar_t text[200];
  int length = GetWindowTextW(window, text, 200);
  RECT title = {}, border = {};
  HDC dc = ::GetDC(window);
  LayoutTitle(dc, text, length, &title, &border);
  ::ReleaseDC(window, dc);
  return title;
}

void CSkinGroupBox::CopyBackground(HDC dc, const RECT & rect)
{
  RECT client = {};
  GetClientRect(window, &client);
  // The background window paints a whole-client bitmap, and only the asked-for rect is copied out.
  CBitmapDC background(dc, client.right, client.bottom);
  PaintBackgroundWindow(background);
  BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, background, rect.left, rect.top,
         SRCCOPY);
}

void CSkinGroupBox::Paint(HDC dc)
{
  CGroupBoxSkinData * data = GetGroupSkinData();
  wchar_t text[200];
  int length = GetWindowTextW(window, text, 200);
  // Forces termination when the text filled the buffer.
  text[199] = L'\0';
  RECT title = {}, border = {};
  LayoutTitle(dc, text, length, &title, &border);
  // After a font change the old title area is restored from the background first, since the new
  // title may be smaller.
  if (titleMoved) {
    CopyBackground(dc, lastTitle);
    titleMoved = 0;
  }
  // Remembered even without skin data, so the next font change clears the right area.
  lastTitle = title;
  if (data == nullptr)
    return;
  bool mirror = SkinIsRtlWindow(window) != 0;
  SkinDrawImageBorder(data->GetOwner(), dc, border, data->background, 0, false, mirror);
  if (length == 0)
    return;
  // A transparent title gets the background under it, hiding the border line behind the text.
  if (data->titleTransparent) {
    CopyBackground(dc, title);
  }
  else {
    SkinDrawImageFrame(data->GetOwner(), dc, title, data->titleFrame, data->titleFill, true, mirror);
    const RECT & m = data->titleFrame.margins;
    // Text sits inside the title frame's margins.
    title = RECT{ title.left + m.left, title.top + m.top, title.right - m.right, title.bottom - m.bottom };
  }
  const SkinTextStyle & style = data->titleStyle;
  COLORREF oldColor = SetTextColor(dc, RGB(style.red, style.green, style.blue));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = SelectObject(dc, GetFont());
  SkinDrawTextWithStyle(dc, style, title, text, length, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
}

WNDPROC CSkinGroupBox::Attach(HWND handle)
{
  // Set before subclassing, so the box paints after the siblings beneath it. The parent's area
  // under the box is then repainted with erasing so it shows through.
  SetWindowLongW(handle, GWL_EXSTYLE, GetWindowLongW(handle, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  WNDPROC previous = CSkinControl::Attach(handle);
  HWND parent = GetParent(handle);
  RECT rect = {};
  ::GetWindowRect(handle, &rect);
  // Two points convert the screen rect into the parent's client coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
  InvalidateRect(parent, &rect, TRUE);
  UpdateWindow(parent);
  return previous;
}

void CSkinGroupBox::RedrawOverlappingSiblings()
{
  RECT own = {};
  ::GetWindowRect(window, &own);
  // Walks the siblings below in z-order, skipping those with WS_GROUP. Any that overlap are
  // repainted at once, over the box's drawing.
  for (HWND sibling = GetWindow(window, GW_HWNDNEXT); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (GetWindowLongW(sibling, GWL_STYLE) & WS_GROUP)
      continue;
    RECT rect = {}, both = {};
    ::GetWindowRect(sibling, &rect);
    if (IntersectRect(&both, &rect, &own))
      RedrawWindow(sibling, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
}

LRESULT CSkinGroupBox::OnSetText(WPARAM wParam, LPARAM lParam)
{
  HWND handle = window;
  wchar_t old[200] = {};
  SendMessageW(handle, WM_GETTEXT, 200, reinterpret_cast<LPARAM>(old));
  const auto * text = reinterpret_cast<const wchar_t *>(lParam);
  // A null new text counts as empty.
  bool shorter = wcslen(text != nullptr ? text : L"") < wcslen(old);
  // The old title is measured before the change, because layout afterwards uses the new text.
  RECT oldTitle = shorter ? MeasureTitle() : RECT{};
  // The box is hidden while its own handler sets the text. The handle is saved because the window
  // may be gone afterwards.
  LRESULT result = CallQuietly(WM_SETTEXT, wParam, lParam);
  if (!IsWindow(handle))
    return result;
  if (shorter) {
    // The old title's remains lie on the parent, under the transparent box.
    RECT inParent = oldTitle;
    // The parent, seen through the box, still shows the longer title, so that area is repainted
    // there first.
    MapWindowPoints(handle, GetParent(handle), reinterpret_cast<POINT *>(&inParent), 2);
    InvalidateRect(GetParent(handle), &inParent, TRUE);
    UpdateWindow(GetParent(handle));
    InvalidateRect(handle, &oldTitle, TRUE);
  }
  else {
    RECT title = MeasureTitle();
    InvalidateRect(handle, &title, TRUE);
  }
  UpdateWindow(handle);
  return result;
}

LRESULT CSkinGroupBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_ENABLE: {
      HWND handle = window;
      // Handled hidden, then fully repainted with erasing.
      LRESULT result = CallQuietly(message, wParam, lParam);
      InvalidateRect(handle, nullptr, TRUE);
      UpdateWindow(handle);
      return result;
    }
    case WM_SETTEXT:
      return OnSetText(wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // Paints straight onto the paint DC, bypassing the base's buffered, region-clipped OnPaint.
      HDC dc = BeginPaint(window, &paint);
      Paint(dc);
      EndPaint(window, &paint);
      RedrawOverlappingSiblings();
      return 0;
    }
    case WM_SETFONT: {
      LRESULT result = CallQuietly(message, wParam, lParam);
      // The next Paint first restores the old title area from the background.
      titleMoved = 1;
      InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    default:
      return CSkinControl::WindowProc(message, wParam, lParam);
  }
}
