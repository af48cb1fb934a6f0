/*
 * Skins toolbar controls. On WM_PAINT the common control paints into an off-screen buffer first,
 * then Paint draws the skin background and each button over it, and the result reaches the screen
 * in one BitBlt. Button rectangles, states, images and text all come from toolbar messages. The
 * background artwork is turned when the parent is one of the listed docking-bar classes docked
 * left or right, and the non-client border gets the same background. Mouse messages go to the base
 * procedure first; then the pressed button is redrawn, or a tooltip is shown through the shared
 * tooltip window, with tooltipButton stopping repeats for the same button.
 */
#include "skin/ctrl/skin_tool_bar.h"

#include "skin/ctrl/turned_canvas.h"
#include "skin/data/bar_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/html/html_drawer.h"
#include "skin/wnd/skin_tooltip.h"

#include <windowsx.h>

#include <vector>

namespace {

// Class names of parent windows whose style bits tell which side the toolbar is docked on.
const wchar_t * const DockingBarClasses[] = { L"AfxControlBar42sd", L"AfxControlBar42s", L"AfxControlBar42sud",
                                              L"AfxControlBar42su" };

} // namespace

// A tooltipButton of -1 means no button's tooltip is showing.
CSkinToolBar::CSkinToolBar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindToolBar), tooltipButton(-1)
{
}

CToolBarSkinData * CSkinToolBar::GetToolBarSkinData() const
{
  return dynamic_cast<CToolBarSkinData *>(skinData);
}

LONG CSkinToolBar::GetDockSide() const
{
  HWND parent = GetParent(window);
  wchar_t name[101] = {};
  // The buffer holds 101 zeroed characters but only 100 are offered, so the name is always
  // terminated.
  GetClassNameW(parent, name, 100);
  for (const wchar_t * docking : DockingBarClasses) {
    if (wcscmp(name, docking) != 0)
      continue;
    LONG style = GetWindowLongW(parent, GWL_STYLE);
    // The sides are tested in the order left, right, top, bottom, and the first set bit wins. A
    // docking parent with none set, like any other parent, gives DockNone.
    for (LONG side : { DockLeft, DockRight, DockTop, DockBottom })
      if (style & side)
        return side;
    return DockNone;
  }
  return DockNone;
}

void CSkinToolBar::PaintBackground(HDC dc, const RECT & rect)
{
  CToolBarSkinData * data = GetToolBarSkinData();
  if (data == nullptr)
    return;
  bool mirror = SkinIsRtlWindow(window) != 0;
  LONG side = GetDockSide();
  // For left or right docking, the horizontal background art is drawn on a turned canvas and
  // turned 270 degrees.
  if (side == DockLeft || side == DockRight) {
    CTurnedCanvas canvas(dc, rect);
    SkinDrawImageFrame(data->GetOwner(), canvas, canvas.GetRect(), data->background, data->color1, true, mirror);
    canvas.DrawTurned(dc, 270);
    return;
  }
  SkinDrawImageFrame(data->GetOwner(), dc, rect, data->background, data->color1, true, mirror);
}

void CSkinToolBar::PaintNonClient()
{
  HDC dc = GetWindowDC();
  RECT windowRect = {}, client = {};
  ::GetWindowRect(window, &windowRect);
  GetClientRect(window, &client);
  // The client rectangle is taken to screen coordinates and mirrored for right-to-left windows;
  // the swap keeps left below right after mirroring.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
  SkinMirrorX(window, reinterpret_cast<int *>(&client.left));
  SkinMirrorX(window, reinterpret_cast<int *>(&client.right));
  if (client.left > client.right)
    std::swap(client.left, client.right);
  // The rectangle is moved into window coordinates and clipped out, so only the border gets the
  // background. A window at (100,50) with client (102,52,302,82) excludes (2,2,202,32).
  OffsetRect(&client, -windowRect.left, -windowRect.top);
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  OffsetRect(&windowRect, -windowRect.left, -windowRect.top);
  PaintBackground(dc, windowRect);
  ReleaseDC(dc);
}

std::wstring CSkinToolBar::GetButtonText(int command) const
{
  // The message takes no buffer size: the length comes first.
  LRESULT length = SendMessageW(window, TB_GETBUTTONTEXTW, WPARAM(command), 0);
  // A zero or negative length, for example for an unknown command, gives an empty string.
  if (length <= 0)
    return std::wstring();
  std::vector<wchar_t> text(size_t(length) + 1, L'\0');
  SendMessageW(window, TB_GETBUTTONTEXTW, WPARAM(command), reinterpret_cast<LPARAM>(text.data()));
  text[size_t(length)] = L'\0';
  std::wstring result(text.data());
  // Text longer than MaxButtonText characters is cut to that length.
  if (result.size() > size_t(MaxButtonText))
    result.resize(MaxButtonText);
  return result;
}

bool CSkinToolBar::HasButtonText() const
{
  auto count = int(SendMessageW(window, TB_BUTTONCOUNT, 0, 0));
  // If any single button has text, every button is drawn with the text layout.
  for (int i = 0; i < count; ++i) {
    TBBUTTON button = {};
    if (SendMessageW(window, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&button)) &&
        SendMessageW(window, TB_GETBUTTONTEXTW, WPARAM(button.idCommand), 0) > 0)
      return true;
  }
  return false;
}

bool CSkinToolBar::IsListStyle() const
{
  return (SendMessageW(window, TB_GETSTYLE, 0, 0) & TBSTYLE_LIST) != 0;
}

void CSkinToolBar::Paint(HDC dc)
{
  RECT client = {};
  GetClientRect(window, &client);
  PaintBackground(dc, client);
  bool hasText = HasButtonText();
  auto count = int(SendMessageW(window, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    DrawButton(dc, i, false, hasText);
  // The hot button is drawn a second time after all the others, so its hover face and hot images
  // end up on top.
  auto hot = int(SendMessageW(window, TB_GETHOTITEM, 0, 0));
  if (hot != -1)
    DrawButton(dc, hot, true, hasText);
}

void CSkinToolBar::DrawButton(HDC dc, int index, bool hot, bool hasText)
{
  CToolBarSkinData * data = GetToolBarSkinData();
  if (data == nullptr)
    return;
  HIMAGELIST images = nullptr;
  // The hot image list is preferred for the hot button, falling back to the normal list; without a
  // normal list nothing is drawn.
  if (hot)
    images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETHOTIMAGELIST, 0, 0));
  if (images == nullptr)
    images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETIMAGELIST, 0, 0));
  auto disabledImages = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TB_GETDISABLEDIMAGELIST, 0, 0));
  if (images == nullptr)
    return;
  TBBUTTON button = {};
  if (!SendMessageW(window, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
    return;
  RECT rect = {};
  // TB_GETRECT takes the command identifier, not the index.
  SendMessageW(window, TB_GETRECT, WPARAM(button.idCommand), reinterpret_cast<LPARAM>(&rect));
  if ((button.fsStyle & BTNS_SEP) || (button.fsState & TBSTATE_HIDDEN))
    return;

  // Face priority: checked or pressed first, then indeterminate or disabled, then hover, and
  // otherwise normal.
  Face face = Normal;
  if (button.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED))
    face = Pressed;
  else if ((button.fsState & TBSTATE_INDETERMINATE) || !(button.fsState & TBSTATE_ENABLED))
    face = Disabled;
  else if (hot)
    face = Hover;
  SkinDrawImageFrameKeyed(data->GetOwner(), dc, rect, data->frames[face], keyColor, SkinIsRtlWindow(window) != 0);

  if (button.fsStyle & (BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN)) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // The drop-down arrow is a small black triangle of four lines near the right edge. With right
    // 40 and y 12 it runs from x 31 to 37 at y 10, narrowing to 33 to 35 at y 12 and 13. The
    // button is then 6 pixels narrower for the image and text.
    int r = rect.right, y = (rect.top + rect.bottom) / 2;
    const int lines[4][3] = { { 9, 3, -2 }, { 8, 4, -1 }, { 7, 5, 0 }, { 7, 5, 1 } };
    for (const auto & line : lines) {
      MoveToEx(dc, r - line[0], y + line[2], nullptr);
      LineTo(dc, r - line[1], y + line[2]);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    rect.right -= 6;
  }

  int imageWidth = 0, imageHeight = 0;
  ImageList_GetIconSize(images, &imageWidth, &imageHeight);
  // With no text anywhere on the toolbar, the image is centred in the button.
  if (!hasText) {
    RECT image = { rect.left + (rect.right - rect.left - imageWidth) / 2,
                   rect.top + (rect.bottom - rect.top - imageHeight) / 2, 0, 0 };
    image.right = image.left + imageWidth;
    image.bottom = image.top + imageHeight;
    DrawButtonImage(dc, button, image, images, disabledImages);
    return;
  }
  int saved = SaveDC(dc);
  SelectObject(dc, GetFont());
  std::wstring text = GetButtonText(button.idCommand);
  RECT image = {}, textRect = rect;
  UINT format = 0;
  // List style puts the image 2 pixels from the left with the text after it on one line. Otherwise
  // the image sits 3 pixels below the top and the text wraps beneath it. With left 0 and an image
  // 16 wide, list text starts at 20.
  if (IsListStyle()) {
    image.left = rect.left + 2;
    image.top = rect.top + (rect.bottom - rect.top - imageHeight) / 2;
    textRect.left = rect.left + 2 + imageWidth + 2;
    format = DT_SINGLELINE | DT_VCENTER;
  }
  else {
    image.left = rect.left + (rect.right - rect.left - imageWidth) / 2;
    image.top = rect.top + 3;
    textRect.top = rect.top + imageHeight + 4;
    textRect.bottom = rect.bottom - 2;
    format = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
  }
  image.right = image.left + imageWidth;
  image.bottom = image.top + imageHeight;
  DrawButtonImage(dc, button, image, images, disabledImages);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, data->font.color);
  DrawTextW(dc, text.c_str(), int(text.size()), &textRect, format);
  RestoreDC(dc, saved);
}

void CSkinToolBar::DrawButtonImage(HDC dc, const TBBUTTON & button, const RECT & rect, HIMAGELIST images,
                                   HIMAGELIST disabledImages)
{
  // A button counts as enabled only when it is enabled and not indeterminate. The disabled list is
  // used when it exists; otherwise the normal icon is drawn greyed by DrawStateW and destroyed
  // afterwards.
  bool enabled = (button.fsState & TBSTATE_ENABLED) && !(button.fsState & TBSTATE_INDETERMINATE);
  if (enabled || disabledImages != nullptr) {
    ImageList_Draw(enabled ? images : disabledImages, button.iBitmap, dc, rect.left, rect.top, ILD_TRANSPARENT);
    return;
  }
  HICON icon = ImageList_GetIcon(images, button.iBitmap, ILD_NORMAL);
  if (icon == nullptr)
    return;
  DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, rect.left, rect.top, rect.right - rect.left,
             rect.bottom - rect.top, DST_ICON | DSS_DISABLED);
  DestroyIcon(icon);
}

std::wstring CSkinToolBar::GetTooltipText()
{
  POINT point = {};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  // The text is the first line of the command's resource string, read by the tooltip's HTML
  // drawer. It is empty when the pointer is off the buttons or there is no tooltip window or
  // drawer.
  auto index = int(SendMessageW(window, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
  TBBUTTON button = {};
  if (index < 0 || !SendMessageW(window, TB_GETBUTTON, WPARAM(index), reinterpret_cast<LPARAM>(&button)))
    return std::wstring();
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  CPPHtmlDrawer * drawer = tooltip != nullptr ? tooltip->GetHtmlDrawer() : nullptr;
  return drawer != nullptr ? drawer->GetResourceStringLine(UINT(button.idCommand), 1) : std::wstring();
}

void CSkinToolBar::SetTooltipText(const wchar_t * text)
{
  CSkinControl::SetTooltipText(text);
  LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & 0x10)
    SetWindowLongW(window, GWL_STYLE, style & ~0x10);
}

void CSkinToolBar::OnMouseLeave()
{
  CSkinControl::OnMouseLeave();
  // Resetting tooltipButton lets the tooltip show again when the pointer comes back onto the same
  // button.
  tooltipButton = -1;
}

void CSkinToolBar::OnMouseMove(WPARAM wParam, LPARAM lParam)
{
  CSkinControl::WindowProc(WM_MOUSEMOVE, wParam, lParam);
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  auto index = int(SendMessageW(window, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
  SkinTooltipWindow * tooltip = SkinGetTooltipWnd();
  // The tooltip is hidden when the pointer is off the buttons, when there is no tooltip text, or
  // when there is no tooltip window.
  if (index < 0 || tooltipText.empty() || tooltip == nullptr) {
    HideTooltip();
    return;
  }
  // On the same button the tooltip already showing is left alone rather than shown again.
  if (index == tooltipButton)
    return;
  tooltipButton = index;
  tooltip->SetOwner(this);
  tooltip->SetSkinData(GetTooltipSkinData());
  tooltip->ShowText(L"TB");
}

void CSkinToolBar::OnLButtonDown(WPARAM wParam, LPARAM lParam)
{
  // The handle is copied because the base handling can end with the window gone; IsWindow checks
  // this before the pressed button is redrawn straight onto the window's DC.
  HWND handle = window;
  CSkinControl::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
  if (!IsWindow(handle))
    return;
  POINT point = { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
  auto index = int(SendMessageW(window, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
  if (index < 0)
    return;
  HDC dc = ::GetDC(window);
  DrawButton(dc, index, false, HasButtonText());
  ::ReleaseDC(window, dc);
}

LRESULT CSkinToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT client = {};
      GetClientRect(window, &client);
      {
        // The inner braces end the buffer before EndPaint. Paint covers the control's picture in
        // the buffer, and the single copy keeps its intermediate drawing off the screen.
        CBitmapDC buffer(dc, client.right, client.bottom);
        // The common control keeps its state; the update region is already taken.
        CallSaved(message, wParam, lParam);
        Paint(buffer);
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_NCPAINT:
      // Non-client painting is replaced entirely; the default border is never drawn.
      PaintNonClient();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN:
      OnLButtonDown(wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      // The release goes to the base procedure, and 0 is returned whatever it gives back.
      CSkinControl::WindowProc(message, wParam, lParam);
      return 0;
    default:
      return CSkinControl::WindowProc(message, wParam, lParam);
  }
}
