/*
 * Skins tab controls. Paint fills the background, either from the skin or, when the data is
 * transparent, by asking the parent through SkinMsgChildBackground. It then frames the page (the
 * client area minus the tab rows) and draws each tab through DrawTab. Tab rectangles, count,
 * selection and items come from the control's own messages, so layout stays with the common
 * control. Left and right tabs are drawn on a turned canvas, and bottom tabs are flipped through a
 * DIB. The control also answers SkinMsgChildBackground from its children by painting itself
 * off-screen and copying the part under the child.
 */
#include "skin/ctrl/skin_tab.h"

#include "skin/ctrl/turned_canvas.h"
#include "skin/data/bar_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/image/dib_image.h"
#include "skin/system/system_routines.h"
#include "skin/wnd/skin_messages.h"

namespace {

int Width(const RECT & rect) { return rect.right - rect.left; }
int Height(const RECT & rect) { return rect.bottom - rect.top; }

COLORREF StyleColor(const SkinTextStyle & style)
{
  // Builds the colour from the style's separate red, green and blue parts.
  return RGB(style.red, style.green, style.blue);
}

} // namespace

CSkinTab::CSkinTab(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindTab)
{
}

CTabSkinData * CSkinTab::GetTabData() const
{
  return dynamic_cast<CTabSkinData *>(skinData);
}

WNDPROC CSkinTab::Attach(HWND handle)
{
  // Owner-drawn tab controls are refused, and the null return leaves them unskinned.
  if (GetWindowLongW(handle, GWL_STYLE) & TCS_OWNERDRAWFIXED)
    return nullptr;
  return CSkinControl::Attach(handle);
}

void CSkinTab::OnHoverEnd()
{
}

void CSkinTab::OnHoverStart()
{
}

int CSkinTab::GetSide() const
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  if (style & TCS_VERTICAL)
    return (style & TCS_RIGHT) && (style & TCS_MULTILINE) ? Right : Left;
  return (style & TCS_BOTTOM) ? Bottom : Top;
}

RECT CSkinTab::GetPageRect(const RECT & client, int side) const
{
  RECT page = client;
  auto count = int(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0));
  // Each tab pulls the page edge facing it in to overlap the tab's outer edge by one pixel, so the
  // page frame meets the tab row. For Top with tab bottoms of 22 and 44, page.top ends at 43. Tabs
  // whose rectangle cannot be read are skipped.
  for (int index = 0; index < count; ++index) {
    RECT tab = {};
    if (!SendMessageW(window, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&tab)))
      continue;
    if (side == Top && page.top < tab.bottom)
      page.top = tab.bottom - 1;
    else if (side == Left && page.left < tab.right)
      page.left = tab.right - 1;
    else if (side == Right && page.right > tab.left)
      page.right = tab.left + 1;
    else if (side == Bottom && page.bottom > tab.top)
      page.bottom = tab.top + 1;
  }
  return page;
}

void CSkinTab::LayoutTab(HDC dc, const wchar_t * text, const RECT & tab, int iconWidth, int iconHeight,
                         RECT * iconRect, RECT * textRect) const
{
  SIZE extent = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
  // The 4-pixel gap between icon and text exists only when there is an icon.
  int gap = iconWidth != 0 ? 4 : 0;
  *iconRect = RECT{ tab.left, tab.top, tab.left + iconWidth, tab.bottom };
  // If icon, gap and text do not fit, the icon sits at the tab's left edge and the text starts
  // right after it.
  if (Width(tab) < extent.cx + gap + iconWidth) {
    *textRect = RECT{ tab.left + iconWidth + gap, tab.top, tab.right, tab.bottom };
  }
  else {
    // Centring example: a tab 100 wide, text 40, icon 16 and gap 4 gives (100-4-40-16)/2 = 20, so
    // the icon spans 20 to 36 and the text 40 to 80.
    int centring = (Width(tab) - gap - extent.cx - iconWidth) / 2;
    *iconRect = RECT{ tab.left + centring, tab.top, tab.left + centring + iconWidth, tab.bottom };
    *textRect = RECT{ iconRect->right + gap, tab.top, tab.right - centring, tab.bottom };
  }
  // With text 16 high and an icon 12 high, the icon rectangle is moved in by 2 at top and bottom;
  // drawing uses only its left and top.
  if (iconHeight < extent.cy) {
    iconRect->top += (extent.cy - iconHeight) / 2;
    iconRect->bottom -= (extent.cy - iconHeight) / 2;
  }
}

void CSkinTab::DrawTab(HDC dc, int index, int side)
{
  CTabSkinData * data = GetTabData();
  RECT tab = {};
  // The item text is read into 100 characters and the last one is always terminated.
  wchar_t text[100] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
  item.dwStateMask = TCIS_BUTTONPRESSED | TCIS_HIGHLIGHTED;
  item.pszText = text;
  item.cchTextMax = 100;
  // Draws nothing when there is no data or when the tab's rectangle or item cannot be read.
  if (data == nullptr || !SendMessageW(window, TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&tab)) ||
      !SendMessageW(window, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item)))
    return;
  text[99] = L'\0';
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, TCM_GETIMAGELIST, 0, 0));
  int iconWidth = 0, iconHeight = 0;
  if (images != nullptr)
    ImageList_GetIconSize(images, &iconWidth, &iconHeight);

  int state = CTabSkinData::Normal;
  UINT imageStyle = ILD_TRANSPARENT;
  // A tab counts as pressed only in TCS_BUTTONS style.
  bool pressed = (GetWindowLongW(window, GWL_STYLE) & TCS_BUTTONS) && (item.dwState & TCIS_BUTTONPRESSED);
  // Disabled outranks selected, and selected outranks highlighted; selected icons are also drawn
  // blended.
  if (!IsWindowEnabled(window)) {
    state = CTabSkinData::Disabled;
  }
  else if (pressed || SendMessageW(window, TCM_GETCURSEL, 0, 0) == index) {
    state = CTabSkinData::Selected;
    imageStyle = ILD_TRANSPARENT | ILD_BLEND25;
  }
  else if (item.dwState & TCIS_HIGHLIGHTED) {
    state = CTabSkinData::Highlighted;
  }
  // A state with no face of its own uses the normal face.
  const SkinImageFrame & face = SkinImagePartIsEmpty(data->states[state].face)
                                  ? data->states[CTabSkinData::Normal].face
                                  : data->states[state].face;
  COLORREF color = StyleColor(data->states[state].style);
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
  RECT iconRect = {}, textRect = {};
  auto drawIcon = [&](HDC target) {
    if (images != nullptr && item.iImage >= 0)
      ImageList_Draw(images, item.iImage, target, iconRect.left, iconRect.top, imageStyle);
  };

  // Left and right tabs draw their face and icon on a turned canvas, turned 270 degrees for Left
  // and 90 for Right. The text is then written straight onto dc, offset along the tab past the
  // icon.
  if (side == Left || side == Right) {
    CTurnedCanvas canvas(dc, tab);
    RECT turned = canvas.GetRect();
    SkinDrawImageFrame(skin, canvas, turned, face, buttonFace, true, mirror);
    // Layout uses the turned rectangle but measures the text with dc's font.
    LayoutTab(dc, text, turned, iconWidth, iconHeight, &iconRect, &textRect);
    drawIcon(canvas);
    canvas.DrawTurnedKeyed(dc, side == Left ? 270 : 90, keyColor);
    COLORREF previous = SetTextColor(dc, color);
    if (side == Left)
      TextOutW(dc, tab.left, tab.bottom - iconRect.right - 4, text, lstrlenW(text));
    else
      TextOutW(dc, tab.right, tab.top + iconRect.right + 4, text, lstrlenW(text));
    SetTextColor(dc, previous);
    return;
  }
  if (side == Bottom) {
    // Bottom tabs draw the face into an off-screen bitmap, copy it into a DIB, flip it and draw it
    // keyed; if Flip fails, no face is drawn.
    CBitmapDC canvas(dc, Width(tab), Height(tab));
    SkinDrawImageFrame(skin, canvas, RECT{ 0, 0, Width(tab), Height(tab) }, face, buttonFace, true, mirror);
    CDibImage image;
    image.CreateFromHBITMAP(canvas.GetBitmap());
    if (image.Flip())
      SkinDrawImageKeyed(dc, image, tab, keyColor);
  }
  else {
    SkinDrawImageFrameKeyed(skin, dc, tab, face, keyColor, mirror);
  }
  // Top and bottom tabs share the same upright layout.
  LayoutTab(dc, text, tab, iconWidth, iconHeight, &iconRect, &textRect);
  drawIcon(dc);
  COLORREF previous = SetTextColor(dc, color);
  // Text that is too long ends in an ellipsis inside the text rectangle.
  DrawTextW(dc, text, -1, &textRect, DT_END_ELLIPSIS | DT_VCENTER | DT_CENTER | DT_SINGLELINE);
  SetTextColor(dc, previous);
}

void CSkinTab::Paint(HDC dc)
{
  CTabSkinData * data = GetTabData();
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
  // The parent is sent the same message this class answers for its own children, with this window
  // as the child, so it paints its background into dc.
  if (data->transparent)
    SendMessageW(GetParent(window), SkinMsgChildBackground, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(window));
  else
    SkinDrawImageFrame(skin, dc, client, data->background, buttonFace, true, mirror);
  int side = GetSide();
  // The page is drawn after the background and before the tabs, so the tabs lie over the page
  // edge.
  SkinDrawImageFrame(skin, dc, GetPageRect(client, side), data->pane, buttonFace, true, mirror);
  HFONT font = GetFont();
  // The previous font is put back only if a font was selected.
  HGDIOBJ previousFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  int previousMode = SetBkMode(dc, TRANSPARENT);
  auto count = int(SendMessageW(window, TCM_GETITEMCOUNT, 0, 0));
  for (int index = 0; index < count; ++index)
    DrawTab(dc, index, side);
  SetBkMode(dc, previousMode);
  if (previousFont != nullptr)
    SelectObject(dc, previousFont);
}

LRESULT CSkinTab::OnChildBackground(HDC dc, HWND child)
{
  RECT client = {}, under = {};
  GetClientRect(window, &client);
  GetClientRect(child, &under);
  // The whole control is painted into a client-sized bitmap. The child's client rectangle is
  // converted into this control's client coordinates, and that part is copied to dc at 0,0. A
  // child of 50x20 at (10,30) copies 50x20 pixels from (10,30).
  CBitmapDC whole(dc, client.right, client.bottom);
  Paint(whole);
  SkinClientToScreenRect(child, &under);
  SkinScreenToClientRect(window, &under);
  BitBlt(dc, 0, 0, Width(under), Height(under), whole, under.left, under.top, SRCCOPY);
  // Returning 1 tells the child that its background was supplied.
  return 1;
}

LRESULT CSkinTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == SkinMsgChildBackground)
    return OnChildBackground(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
  return CSkinControl::WindowProc(message, wParam, lParam);
}
