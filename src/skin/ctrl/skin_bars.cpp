/*
 * Skinned status bars and control bars. A status bar paints in WM_PAINT. The common control runs
 * first with nothing left to paint, then the skin background, each part's frame and each part's
 * text are drawn off-screen and copied to the window in one step. A status bar falls back to its
 * built-in object whenever no status-bar object is set. A control bar draws only the skin's
 * background, and draws nothing while no control object is set.
 */
#include "skin/ctrl/skin_bars.h"

#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"

#include <vector>

CSkinStatusBar::CSkinStatusBar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindStatusBar)
{
}

CStatusBarSkinData * CSkinStatusBar::GetStatusSkinData()
{
  auto * data = dynamic_cast<CStatusBarSkinData *>(skinData);
  // Any object that is not a status-bar object also gives the built-in one, so Paint always has
  // data to draw with.
  return data != nullptr ? data : &builtIn;
}

CSkinData * CSkinStatusBar::SetSkinData(CSkinData * data)
{
  // Null never reaches the base: the built-in object takes its place, so skinData is not null
  // after this call.
  CSkinData * previous = CSkinWnd::SetSkinData(data != nullptr ? data : &builtIn);
  auto * control = dynamic_cast<CControlSkinData *>(skinData);
  // The font is posted only when a window is attached and the object carries its own font
  // (fontFlag).
  if (window != nullptr && control != nullptr && control->fontFlag)
    PostFont(window, control->GetFont(), FALSE);
  return previous;
}

WNDPROC CSkinStatusBar::Attach(HWND handle)
{
  WNDPROC previous = CSkinControl::Attach(handle);
  // The style is added only when attaching succeeded, so a window left to the system keeps its
  // style. WS_CLIPCHILDREN keeps child windows placed in the parts out of the bar's own painting.
  if (previous != nullptr)
    SetWindowLongW(handle, GWL_STYLE, GetWindowLongW(handle, GWL_STYLE) | WS_CLIPCHILDREN);
  return previous;
}

void CSkinStatusBar::Paint(HDC dc)
{
  CStatusBarSkinData * data = GetStatusSkinData();
  CSkinDataMan * skin = data->GetOwner();
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  RECT client = {};
  GetClientRect(window, &client);
  SkinDrawImageFrame(skin, dc, client, data->background, face, true, false);

  int saved = SaveDC(dc);
  SelectObject(dc, GetFont());
  SetTextColor(dc, data->font.color);
  SetBkMode(dc, TRANSPARENT);
  auto parts = int(SendMessageW(window, SB_GETPARTS, 0, 0));
  for (int i = 0; i < parts; ++i) {
    RECT rect = {};
    SendMessageW(window, SB_GETRECT, WPARAM(i), reinterpret_cast<LPARAM>(&rect));
    SkinDrawImageFrame(skin, dc, rect, data->barBackground, face, true, false);
    rect.left += data->barBackground.margins.left;
    rect.right -= data->barBackground.margins.right;
    // The high word of the reply holds the part's drawing type, so only the low word is the
    // length. A part with no text gets its frame and no text.
    size_t length = LOWORD(SendMessageW(window, SB_GETTEXTLENGTHW, WPARAM(i), 0));
    if (length == 0)
      continue;
    std::vector<wchar_t> text(length + 1, L'\0');
    SendMessageW(window, SB_GETTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    // The terminator is written again so DrawTextW with -1 stops inside the buffer even if the
    // reply held fewer characters.
    text[length] = L'\0';
    DrawTextW(dc, text.data(), -1, &rect, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
  RestoreDC(dc, saved);
}

LRESULT CSkinStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message != WM_PAINT)
    return CSkinControl::WindowProc(message, wParam, lParam);
  HDC dc = ::GetDC(window);
  RECT client = {};
  GetClientRect(window, &client);
  {
    CBitmapDC buffer(dc, client.right, client.bottom);
    // The common control keeps its state but finds nothing left to paint.
    ValidateRect(window, &client);
    CallSaved(message, wParam, lParam);
    // Everything is drawn into the buffer and copied in one BitBlt, so the screen never shows a
    // frame without its text.
    Paint(buffer);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(window, dc);
  // The update region was already validated above, so no BeginPaint/EndPaint pair is needed.
  return 0;
}

CSkinControlBar::CSkinControlBar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindControlBar)
{
}

void CSkinControlBar::Paint(HDC dc)
{
  if (skinData == nullptr)
    return;
  auto * data = dynamic_cast<CControlSkinData *>(skinData);
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  SkinDrawImageFrame(data->GetOwner(), dc, client, data->background, data->color1, true,
                     SkinIsRtlWindow(window) != 0);
}
