/*
 * Creates and drives the skinned popup menu windows. Each CSkinPopupMenuWnd owns a CPopupMenu
 * model loaded from a menu handle and at most one child for an open sub-menu, forming a chain from
 * the root. CalcSize and ShowAt do the layout; ShowAt also decides scrolling and gives the mouse
 * capture to the root. SkinObjectWindowProc routes messages to the object through a window
 * property set at WM_CREATE, painting goes through an off-screen bitmap, and the loop ends when
 * the root's done flag is set.
 */
#include "skin/menu/popup_menu_wnd.h"

#include "skin/data/skin_gdi.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_hooks.h"
#include "skin/lib/skin_lib.h"
#include "skin/menu/popup_menu.h"
#include "skin/wnd/skin_messages.h"

#include <algorithm>

namespace {

// Set by SkinRegisterPopupMenuClass; Create uses it for every popup window, so registration must
// come first.
HINSTANCE popupMenuInstance = nullptr;

// Window property of a top-level window whose procedure was replaced while
// a menu was open for it: the procedure to put back when the menu ends.
const wchar_t SavedProcProperty[] = L"SKIN_WNDPROC";

int Width(const RECT & r)
{
  return r.right - r.left;
}

int Height(const RECT & r)
{
  return r.bottom - r.top;
}

// Each colour block keeps its RGB bytes from offset 4.
COLORREF BlockColor(const uint8_t block[16])
{
  return SkinRgbToColorRef(block + 4);
}

// The skin font selected into a DC for as long as the object lives.
class SelectedFont
{
  public:
    // Members are initialised in declaration order, so the font exists before it is selected and
    // the old object is kept for the destructor.
    SelectedFont(HDC dc, const SkinFont & font) : dc(dc), font(SkinCreateFont(font)), old(SelectObject(dc, this->font)) { }
    ~SelectedFont()
    {
      SelectObject(dc, old);
      DeleteObject(font);
    }
    SelectedFont(const SelectedFont &) = delete;
    SelectedFont & operator=(const SelectedFont &) = delete;

  private:
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

SIZE TextExtent(HDC dc, const std::wstring & text)
{
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

} // namespace

BOOL SkinRegisterPopupMenuClass(HINSTANCE instance)
{
  popupMenuInstance = instance;
  return SkinRegisterObjectClass(instance, SkinPopupMenuClass);
}

// CS_SAVEBITS lets the system restore what a popup covered without repainting it, and CS_CLASSDC
// shares one DC among the class's windows. A class that already exists counts as success.
BOOL SkinRegisterObjectClass(HINSTANCE instance, const wchar_t * name)
{
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_SAVEBITS | CS_CLASSDC;
  windowClass.lpfnWndProc = SkinObjectWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  windowClass.lpszClassName = name;
  return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SkinUnregisterPopupMenuClass(HINSTANCE instance)
{
  UnregisterClassW(SkinPopupMenuClass, instance);
}

// Messages before WM_CREATE, and after OnNcDestroy removes the property, have no object and go to
// DefWindowProc.
LRESULT CALLBACK SkinObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_CREATE) {
    auto * create = reinterpret_cast<const CREATESTRUCTW *>(lParam);
    if (auto * object = static_cast<CSkinWnd *>(create->lpCreateParams)) {
      SetPropW(window, SkinThisProperty, object);
      object->SetHandle(window);
    }
  }
  auto * object = static_cast<CSkinWnd *>(GetPropW(window, SkinThisProperty));
  if (object == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  return object->WindowProc(message, wParam, lParam);
}

// Climbs parents while the window has WS_CHILD, stopping at the first non-child or at a child
// without a parent.
HWND SkinGetTopLevelParent(HWND window)
{
  while (window != nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD)) {
    HWND parent = GetParent(window);
    if (parent == nullptr)
      break;
    window = parent;
  }
  return window;
}

CSkinPopupMenuWnd::CSkinPopupMenuWnd(HWND owner, CSkinPopupMenuWnd * parent, int32_t mode)
  : notifyOwner(1), menu(nullptr), parent(parent), child(nullptr), owner(owner), done(0), result(0), capture(0),
    keyboardHighlight(0), downArrow{}, upArrow{}, itemHeight(0), scrolling(0), firstVisible(0), visibleRows(0),
    highlighted(-1), mode(mode), model(nullptr), ownsModel(0), savedFocus(nullptr)
{
  // Starts with the built-in skin data; OpenSubMenu later gives each child its parent's data.
  CSkinWnd::SetSkinData(&defaultSkinData);
}

CSkinPopupMenuWnd::~CSkinPopupMenuWnd()
{
  // A window still open would lead its messages to a freed object.
  Close();
}

// Falls back to the defaults when the assigned skin data is not popup-menu data.
CPopupMenuSkinData * CSkinPopupMenuWnd::GetPopupSkinData() const
{
  auto * data = dynamic_cast<CPopupMenuSkinData *>(skinData);
  return data != nullptr ? data : const_cast<CPopupMenuSkinData *>(&defaultSkinData);
}

// The popup takes right-to-left layout from its parent menu or, for the root, from the owner.
// Passing this as the create parameter lets SkinObjectWindowProc bind the window to the object.
BOOL CSkinPopupMenuWnd::Create()
{
  DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  HWND layoutSource = parent != nullptr ? parent->GetHandle() : owner;
  if (layoutSource != nullptr && (GetWindowLongW(layoutSource, GWL_EXSTYLE) & WS_EX_LAYOUTRTL))
    exStyle |= WS_EX_LAYOUTRTL;
  window = CreateWindowExW(exStyle, SkinPopupMenuClass, L"", WS_POPUPWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           popupMenuInstance, this);
  return window != nullptr;
}

// Replaces any owned model with a fresh copy of the menu level and resets scrolling. The arrow
// rectangles stay empty until ShowAt sizes the window.
BOOL CSkinPopupMenuWnd::Load(HMENU source)
{
  menu = source;
  if (ownsModel)
    delete model;
  ownsModel = 1;
  model = new CPopupMenu;
  model->Load(source);
  scrolling = 0;
  firstVisible = 0;
  SIZE size = {};
  CalcSize(&size);
  upArrow = downArrow = RECT{};
  return TRUE;
}

int CSkinPopupMenuWnd::GetItemCount() const
{
  return model != nullptr ? model->GetCount() : 0;
}

CPopupMenuItem * CSkinPopupMenuWnd::GetItem(int index) const
{
  if (model == nullptr || index < 0 || index >= model->GetCount())
    return nullptr;
  return model->GetItems()[size_t(index)];
}

// The row height is the larger of the caption font's text height and the icon side, plus the
// highlight's top and bottom margins and 2. Example: 16-pixel text, 20-pixel icons and margins 2
// and 2 give 26.
int CSkinPopupMenuWnd::GetItemHeight()
{
  CPopupMenuSkinData * data = GetPopupSkinData();
  HDC dc = ::GetDC(window);
  SIZE text = {};
  {
    SelectedFont font(dc, data->captionFont);
    GetTextExtentPoint32W(dc, L"TEST", 4, &text);
  }
  ::ReleaseDC(window, dc);
  int icon = 0;
  if (menuImages.normal != nullptr) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(menuImages.normal, &cx, &cy);
    icon = std::max(cx, cy);
  }
  return std::max(int(text.cy), icon) + data->highlight.margins.top + data->highlight.margins.bottom + 2;
}

// Width adds the widest text (plus four spaces when it has a tab before a shortcut), the left and
// right frame pieces, the highlight margins, two row heights for the image column and the arrow
// column, and 1. Height is one row per item plus the top and bottom frame pieces, before any
// scrolling.
SIZE * CSkinPopupMenuWnd::CalcSize(SIZE * size)
{
  CPopupMenuSkinData * data = GetPopupSkinData();
  int rowHeight = GetItemHeight();
  int textWidth = 0;
  HDC dc = ::GetDC(window);
  {
    SelectedFont font(dc, data->captionFont);
    int tabWidth = TextExtent(dc, L"    ").cx;
    for (int i = 0; i < GetItemCount(); ++i) {
      const std::wstring & text = GetItem(i)->text;
      int width = TextExtent(dc, text).cx;
      if (text.find(L'\t') != std::wstring::npos)
        width += tabWidth;
      textWidth = std::max(textWidth, width);
    }
  }
  ::ReleaseDC(window, dc);
  const RECT & margins = data->highlight.margins;
  size->cx = textWidth + Width(data->GetFrameRect(Left)) + Width(data->GetFrameRect(Right)) + margins.left +
             margins.right + 2 * rowHeight + 1;
  size->cy = GetItemCount() * rowHeight + Height(data->GetFrameRect(TopLeft)) +
             Height(data->GetFrameRect(BottomLeft));
  return size;
}

// In a right-to-left window the left and right sides swap, so WM_NCCALCSIZE and ShowAt use the
// mirrored frame.
RECT CSkinPopupMenuWnd::BorderSizes() const
{
  CPopupMenuSkinData * data = GetPopupSkinData();
  RECT sizes = { Width(data->GetFrameRect(Left)), Height(data->GetFrameRect(TopLeft)),
                 Width(data->GetFrameRect(Right)), Height(data->GetFrameRect(BottomLeft)) };
  if (SkinIsRtlWindow(window))
    std::swap(sizes.left, sizes.right);
  return sizes;
}

// When the client is too short for all rows, only whole rows are shown and the rest is split
// between up and down arrow strips, giving up one row when under 10 pixels would remain. Example:
// client 205, rows 20, 12 items: 10 rows leave 5, so 9 rows leave 25, and each arrow gets 12. The
// root, not this window, takes the capture, so all mouse input starts at the root.
void CSkinPopupMenuWnd::ShowAt(const RECT & screen)
{
  ::MoveWindow(window, screen.left, screen.top, Width(screen), Height(screen), TRUE);
  itemHeight = GetItemHeight();
  // The client of the new size, whatever the frame was before.
  RECT borders = BorderSizes();
  int clientWidth = std::max(0, int(Width(screen) - borders.left - borders.right));
  int clientHeight = std::max(0, int(Height(screen) - borders.top - borders.bottom));
  int count = GetItemCount();
  if (itemHeight > 0 && clientHeight < count * itemHeight) {
    scrolling = 1;
    visibleRows = clientHeight / itemHeight;
    if (clientHeight - visibleRows * itemHeight < 10 && visibleRows > 0)
      --visibleRows;
    int spare = clientHeight - visibleRows * itemHeight;
    upArrow = RECT{ 0, 0, clientWidth, spare / 2 };
    downArrow = RECT{ 0, clientHeight - spare / 2, clientWidth, clientHeight };
  }
  else {
    scrolling = 0;
    visibleRows = count;
    upArrow = downArrow = RECT{};
  }
  // Every row starts un-highlighted in the newly shown window.
  for (int i = 0; i < count; ++i)
    GetItem(i)->hot = 0;
  SetWindowPos(window, nullptr, screen.left, screen.top, Width(screen), Height(screen),
               SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
  CSkinPopupMenuWnd * root = GetRootMenu();
  SetCapture(root->GetHandle());
  root->capture = 1;
}

// Children close before this window, and the model is deleted only when this object created it.
void CSkinPopupMenuWnd::Close()
{
  DropChild();
  if (IsRoot() && window != nullptr)
    ShowWindow(window, SW_HIDE);
  if (ownsModel) {
    delete model;
    model = nullptr;
    ownsModel = 0;
  }
  if (window != nullptr && IsWindow(window))
    DestroyWindow(window);
  window = nullptr;
}

// notifyOwner is cleared first, so a deactivation arriving while the sub-menu is torn down does
// not tell the owner the menu closed.
void CSkinPopupMenuWnd::DropChild()
{
  if (child == nullptr)
    return;
  child->notifyOwner = 0;
  child->Close();
  delete child;
  child = nullptr;
}

CSkinPopupMenuWnd * CSkinPopupMenuWnd::GetRootMenu()
{
  CSkinPopupMenuWnd * root = this;
  while (root->parent != nullptr)
    root = root->parent;
  return root;
}

// The rectangle is in client coordinates, offset by the up arrow strip and the scroll position;
// rows above firstVisible get a top above the client.
RECT CSkinPopupMenuWnd::GetItemRect(int index) const
{
  RECT client = {};
  GetClientRect(window, &client);
  int top = client.top + Height(upArrow) + (index - firstVisible) * itemHeight;
  return RECT{ client.left, top, client.right, top + itemHeight };
}

// This is the inverse of GetItemRect, returning -1 outside the row band or with no rows. Example:
// rows 20, up arrow 12, y 55 and firstVisible 3 give (55-12)/20+3 = 5. Past the last row the index
// exceeds the items, so callers go through GetItem.
int CSkinPopupMenuWnd::HitTestItem(POINT point) const
{
  RECT client = {};
  GetClientRect(window, &client);
  client.top += Height(upArrow);
  client.bottom -= Height(downArrow);
  if (!PtInRect(&client, point) || GetItemCount() == 0 || itemHeight <= 0)
    return -1;
  return (point.y - Height(upArrow)) / itemHeight + firstVisible;
}

// System-menu commands go to the owner as WM_SYSCOMMAND, return mode stores the command for the
// loop to return, and other modes post WM_COMMAND.
void CSkinPopupMenuWnd::SendCommand(uint32_t command)
{
  switch (mode) {
    case SystemMenuMode:
      PostMessageW(owner, WM_SYSCOMMAND, command, 0);
      break;
    case ReturnMode:
      result = command;
      break;
    default:
      PostMessageW(owner, WM_COMMAND, command, 0);
      break;
  }
}

// Any open sub-menu is replaced. The owner first gets WM_INITMENUPOPUP so it can update the
// sub-menu before it is copied; then the child takes this menu's skin and images and is placed
// beside the row, or to its left in right-to-left layout.
void CSkinPopupMenuWnd::OpenSubMenu(CPopupMenuItem * item, const RECT & row)
{
  if (item == nullptr || item->subMenu == nullptr)
    return;
  DropChild();
  SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->subMenu), MAKELPARAM(item->position, 0));
  child = new CSkinPopupMenuWnd(owner, this, mode);
  child->Create();
  child->Load(item->subMenu);
  child->SetSkinData(skinData);
  child->SetMenuImages(menuImages);
  SIZE size = {};
  child->CalcSize(&size);

  POINT anchor = { row.right, row.top };
  ClientToScreen(window, &anchor);
  RECT place = SkinIsRtlWindow(window) ? RECT{ anchor.x - size.cx, anchor.y, anchor.x, anchor.y + size.cy }
                                       : RECT{ anchor.x, anchor.y, anchor.x + size.cx, anchor.y + size.cy };
  RECT work = {};
  SkinGetMonitorRect(window, &work, TRUE);
  // A sub-menu running past the work area bottom is moved up to end one pixel above it, but no
  // higher than the top, so a taller one is shortened and ShowAt scrolls it. One running past the
  // right edge flips to end at the row's left edge.
  if (place.bottom > work.bottom) {
    place.bottom = work.bottom - 1;
    place.top = std::max(work.bottom - 1 - size.cy, work.top + 1);
  }
  if (place.right > work.right) {
    POINT rowLeft = { row.left, row.top };
    ClientToScreen(window, &rowLeft);
    place.left = std::max(rowLeft.x - size.cx, work.left);
    place.right = std::min(place.left + size.cx, work.right);
  }
  child->ShowAt(place);
}

void CSkinPopupMenuWnd::CloseSubMenu()
{
  CPopupMenuItem * item = GetItem(highlighted);
  if (item != nullptr && item->subMenu != nullptr && child != nullptr)
    DropChild();
}

// Hiding the root releases the capture taken in ShowAt. capture is cleared first, so the
// WM_CAPTURECHANGED that follows reports no close.
void CSkinPopupMenuWnd::OnShowWindow(WPARAM shown, LPARAM)
{
  if (IsRoot() && !shown) {
    capture = 0;
    if (GetCapture() == window)
      ReleaseCapture();
  }
}

// When the root goes away, a procedure saved on the owner's top-level window under
// SavedProcProperty is put back and the property removed.
LRESULT CSkinPopupMenuWnd::OnNcDestroy()
{
  if (IsRoot()) {
    HWND topLevel = SkinGetTopLevelParent(owner);
    if (HANDLE saved = GetPropW(topLevel, SavedProcProperty)) {
      SetWindowLongPtrW(topLevel, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
      RemovePropW(topLevel, SavedProcProperty);
    }
  }
  RemovePropW(window, SkinThisProperty);
  return CSkinWnd::OnNcDestroy();
}

void CSkinPopupMenuWnd::Paint(HDC dc)
{
  CSkinWnd::Paint(dc);
  PaintRows(dc);
}

// Only rows from firstVisible to firstVisible plus visibleRows are drawn; with scrolling, a small
// polygon is drawn centred in each arrow strip.
void CSkinPopupMenuWnd::PaintRows(HDC dc)
{
  for (int i = firstVisible; i < firstVisible + visibleRows; ++i)
    if (CPopupMenuItem * item = GetItem(i))
      DrawRow(dc, item, GetItemRect(i));
  if (!scrolling)
    return;
  int m = Width(upArrow) / 2, t = upArrow.top;
  SkinDrawPolygon(dc, m - 4, t + 4, m, t, m + 4, t + 4, 0, 0);
  m = Width(downArrow) / 2;
  int b = downArrow.bottom;
  SkinDrawPolygon(dc, m - 4, b - 5, m + 4, b - 5, m, b - 1, 0, 0);
}

// A separator without a sub-menu draws the skin's separator image, or an etched line at mid-height
// when the skin has none. Other rows get the highlight when hot and enabled, then text coloured by
// block 1 when disabled, 2 when hot and 0 otherwise. A check mark or the command's image follows,
// then the sub-menu arrow.
void CSkinPopupMenuWnd::DrawRow(HDC dc, CPopupMenuItem * item, RECT row)
{
  CPopupMenuSkinData * data = GetPopupSkinData();
  CSkinDataMan * skin = data->GetOwner();
  bool rtl = SkinIsRtlWindow(window) != 0;
  if (item->IsSeparator() && item->subMenu == nullptr) {
    if (SkinImagePartIsEmpty(data->separator)) {
      RECT line = { row.left, (row.top + row.bottom) / 2, row.right, row.bottom };
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      return;
    }
    // Example: a 26-pixel row and an 8-pixel separator image leave 18, so 9 pixels come off the
    // top and the bottom.
    int excess = Height(row) - Height(data->separator.source);
    if (excess > 0) {
      row.top += excess / 2;
      row.bottom -= excess / 2;
    }
    SkinDrawImageFrameKeyed(skin, dc, row, data->separator, keyColor, rtl);
    return;
  }
  bool enabled = item->IsEnabled();
  // A disabled row keeps its background: it can be reached but not chosen.
  if (item->hot && enabled) {
    if (SkinImagePartIsEmpty(data->highlight))
      SkinFillRect(dc, row, data->fillColor);
    else
      SkinDrawImageFrameKeyed(skin, dc, row, data->highlight, keyColor, rtl);
  }
  const RECT & margins = data->highlight.margins;
  int h = Height(row);
  // The text starts after a square column one row high for the check or image, and stops before
  // one for the sub-menu arrow; a shortcut after a tab is right-aligned.
  RECT textRect = { row.left + margins.left + h + 1, row.top + margins.top, row.right - margins.right - h,
                    row.bottom - margins.bottom };
  COLORREF color = !enabled ? BlockColor(data->blocks[1]) : item->hot ? BlockColor(data->blocks[2])
                                                                      : BlockColor(data->blocks[0]);
  {
    SelectedFont font(dc, data->captionFont);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    const std::wstring & text = item->text;
    size_t tab = text.find(L'\t');
    if (tab == std::wstring::npos) {
      DrawTextW(dc, text.c_str(), int(text.size()), &textRect, DT_SINGLELINE | DT_VCENTER);
    }
    else {
      DrawTextW(dc, text.c_str(), int(tab), &textRect, DT_SINGLELINE | DT_VCENTER);
      DrawTextW(dc, text.c_str() + tab + 1, int(text.size() - tab - 1), &textRect,
                DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
  }
  if (item->IsChecked()) {
    if (SkinImagePartIsEmpty(data->checkMark)) {
      int cx = row.left + margins.left + h / 2, cy = (row.top + row.bottom) / 2;
      SkinFillRect(dc, RECT{ cx - 3, cy - 3, cx + 3, cy + 3 }, 0);
    }
    else {
      int top = row.top + margins.top + 1, bottom = row.bottom - margins.bottom - 1;
      int left = row.left + margins.left + 1;
      DrawMarkPart(dc, data->checkMark, RECT{ left, top, left + (bottom - top) - 1, bottom });
    }
  }
  else {
    // The image list follows the row state: the highlighted list for a hot row, the disabled list
    // for a disabled row, each only when present, else the normal list.
    HIMAGELIST list = menuImages.normal;
    if (item->hot && menuImages.highlighted != nullptr)
      list = menuImages.highlighted;
    else if (!enabled && menuImages.disabled != nullptr)
      list = menuImages.disabled;
    int index = -1;
    // pairs holds count (command id, image index) pairs, and the first pair matching the command
    // wins.
    for (int32_t pair = 0; menuImages.pairs != nullptr && pair < menuImages.count; ++pair)
      if (uint32_t(menuImages.pairs[2 * pair]) == item->commandId) {
        index = menuImages.pairs[2 * pair + 1];
        break;
      }
    if (index >= 0 && list != nullptr) {
      int x = row.left + margins.left + 1, y = row.top + margins.top + 1;
      int size = (row.bottom - margins.bottom - 1) - y;
      ImageList_DrawEx(list, index, dc, x, y, size, size, CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
    }
  }
  if (item->subMenu != nullptr) {
    if (SkinImagePartIsEmpty(data->subMenuArrow)) {
      int r = row.right - margins.right, c = (row.top + row.bottom) / 2;
      SkinDrawPolygon(dc, r - 8, c - 4, r - 8, c + 4, r - 4, c, 0, 0);
    }
    else {
      int top = row.top + margins.top + 1, bottom = row.bottom - margins.bottom - 1;
      int right = row.right - margins.right - 2;
      DrawMarkPart(dc, data->subMenuArrow, RECT{ right - ((bottom - top) - 1), top, right, bottom });
    }
  }
}

void CSkinPopupMenuWnd::DrawMarkPart(HDC dc, const SkinImagePart & part, const RECT & cell)
{
  SkinDrawImagePartKeyed(GetPopupSkinData()->GetOwner(), dc, cell, part, keyColor, false);
}

// UpdateWindow paints at once, so the highlight follows the mouse before the next message.
void CSkinPopupMenuWnd::RepaintRow(int index)
{
  RECT row = GetItemRect(index);
  InvalidateRect(window, &row, FALSE);
  UpdateWindow(window);
}

void CSkinPopupMenuWnd::RepaintAll()
{
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

LRESULT CSkinPopupMenuWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // The coordinates are signed words, so points left of or above the client stay negative.
  POINT point = { short(LOWORD(lParam)), short(HIWORD(lParam)) };
  switch (message) {
    // Each window is pushed on the popup menu stack and hides the focus window's caret while open;
    // WM_DESTROY undoes both.
    case WM_CREATE:
      SkinGetPopupMenuStack().Push(window);
      savedFocus = GetFocus();
      if (savedFocus != nullptr)
        HideCaret(savedFocus);
      break;
    case WM_DESTROY:
      SkinGetPopupMenuStack().Remove(window);
      if (savedFocus != nullptr)
        ShowCaret(savedFocus);
      savedFocus = nullptr;
      break;
    // Painting into a memory bitmap and copying it once avoids flicker; the bitmap takes the RTL
    // layout so its drawing matches the mirrored window.
    case WM_PAINT: {
      PAINTSTRUCT paint = {};
      HDC dc = BeginPaint(window, &paint);
      RECT client = {};
      GetClientRect(window, &client);
      {
        CBitmapDC buffer(dc, client.right, client.bottom);
        if (SkinIsRtlWindow(window))
          SetLayout(buffer, LAYOUT_RTL);
        DrawClient(buffer, true);
        PaintRows(buffer);
        BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
      }
      EndPaint(window, &paint);
      return 0;
    }
    case WM_SHOWWINDOW:
      OnShowWindow(wParam, lParam);
      break;
    case WM_DRAWITEM:
      // Owner-drawn item requests go to the owner.
      return SendMessageW(owner, message, wParam, lParam);
    case WM_NCDESTROY:
      OnNcDestroy();
      return 0;
    // The proposed client rectangle shrinks by the skin's border sizes, leaving the frame images
    // the non-client area.
    case WM_NCCALCSIZE:
      if (wParam) {
        RECT borders = BorderSizes();
        RECT & proposed = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0];
        proposed.left += borders.left;
        proposed.top += borders.top;
        proposed.right -= borders.right;
        proposed.bottom -= borders.bottom;
      }
      return 0;
    case WM_NCPAINT:
      NcPaint();
      return 0;
    case WM_NCACTIVATE:
      OnNcActivate(wParam != 0);
      // Handled without default processing, so no standard caption is drawn over the skinned
      // frame.
      return 1;
    case WM_MOUSEACTIVATE:
      // A menu never takes the activation from the window it serves.
      return MA_NOACTIVATE;
    case WM_KEYDOWN:
      OnKeyDown(UINT(wParam));
      return 0;
    // Characters are swallowed; keys arrive as WM_KEYDOWN and mnemonics through SkinMsgMenuKey.
    case WM_CHAR:
      return 0;
    case WM_TIMER:
      OnSubMenuTimer();
      break;
    case WM_MOUSEMOVE:
      OnMouseMove(point);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      uint32_t command = 0;
      OnButtonDown(message == WM_RBUTTONDOWN, point, &command);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // When the capture passes to another window while the root holds it, the owner is told the
      // menu closed.
      if (IsRoot() && capture && reinterpret_cast<HWND>(lParam) != window) {
        capture = 0;
        PostMessageW(owner, SkinMsgMenuClosed, 0, 0);
      }
      break;
    case SkinMsgCloseSubMenu:
      CloseSubMenu();
      return 0;
    case SkinMsgMenuItemChosen:
      OnItemChosen(uint32_t(wParam));
      return 0;
    case SkinMsgMenuKey:
      return OnMenuKey(wParam, lParam);
    default:
      break;
  }
  return CSkinWnd::WindowProc(message, wParam, lParam);
}
