/*
 * Skins static controls. Text statics get the skin's background and text styles; icon and bitmap
 * statics are drawn as the control holds them. Attach refuses two style patterns, sets
 * WS_EX_TRANSPARENT when the data asks for the parent's background, and repaints the parent under
 * the control. WindowProc sends WM_PAINT to Paint and WM_ERASEBKGND to EraseBackground, and
 * repaints after enable and text changes; Paint chooses its path from the style.
 */
#include "skin/ctrl/skin_static.h"

#include "skin/data/control_data.h"
#include "skin/draw/skin_draw.h"

namespace {

// True only when every bit of bits is set in style. For example, bits 0x3 with style 0x1 gives
// false.
bool HasAll(LONG style, LONG bits)
{
  return (style & bits) == bits;
}

} // namespace

CSkinStatic::CSkinStatic(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindStatic)
{
}

CStaticSkinData * CSkinStatic::GetStaticSkinData() const
{
  return dynamic_cast<CStaticSkinData *>(skinData);
}

WNDPROC CSkinStatic::Attach(HWND handle)
{
  LONG style = GetWindowLongW(handle, GWL_STYLE);
  // A style holding all bits of either pattern is refused; the null return leaves that control
  // unskinned.
  if (HasAll(style, 0xB) || HasAll(style, 0xD))
    return nullptr;
  WNDPROC previous = CSkinControl::Attach(handle);
  if (previous == nullptr)
    return nullptr;
  // Decided on the object the control ended up with (its own in the owner, if any).
  CStaticSkinData * data = GetStaticSkinData();
  // WS_EX_TRANSPARENT lets what lies under the control be painted first, so the parent's
  // background can show through.
  if (data != nullptr && data->parentBackground)
    SetWindowLongW(handle, GWL_EXSTYLE, GetWindowLongW(handle, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
  HWND parent = GetParent(handle);
  RECT rect = {};
  ::GetWindowRect(handle, &rect);
  // The control's screen rectangle is mapped into the parent's client coordinates and invalidated
  // with erasing, so the area under it is redrawn at once for the new look.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
  InvalidateRect(parent, &rect, TRUE);
  UpdateWindow(parent);
  return previous;
}

CSkinStatic::Content CSkinStatic::GetContentKind() const
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  // Icon is tested before Bitmap; any other style counts as text.
  if (HasAll(style, SS_ICON))
    return Icon;
  if (HasAll(style, SS_BITMAP))
    return Bitmap;
  return Text;
}

void CSkinStatic::Paint(HDC dc)
{
  LONG style = GetWindowLongW(window, GWL_STYLE);
  switch (GetContentKind()) {
    case Icon: {
      auto icon = reinterpret_cast<HICON>(SendMessageW(window, STM_GETICON, 0, 0));
      if (icon == nullptr)
        return;
      // Either way the icon is drawn at the client origin.
      if (style & SS_CENTERIMAGE)
        DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
      else
        DrawIcon(dc, 0, 0, icon);
      return;
    }
    case Bitmap: {
      auto image = reinterpret_cast<HBITMAP>(SendMessageW(window, STM_GETIMAGE, IMAGE_BITMAP, 0));
      BITMAP bitmap = {};
      if (image == nullptr || !GetObjectW(image, sizeof bitmap, &bitmap))
        return;
      RECT client = {};
      GetClientRect(window, &client);
      POINT at = { client.left, client.top };
      if (style & SS_CENTERIMAGE) {
        // Centring example: a client 100 wide with a bitmap 60 wide gives an offset of 20. A
        // bitmap larger than the client gives a negative offset.
        at.x += (client.right - client.left - bitmap.bmWidth) / 2;
        at.y += (client.bottom - client.top - bitmap.bmHeight) / 2;
      }
      // The bitmap is selected into a memory DC only for the copy, and the old object is put back
      // before that DC is deleted.
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, image);
      BitBlt(dc, at.x, at.y, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      return;
    }
    case Text:
      DrawText(dc);
      return;
  }
}

void CSkinStatic::PaintBackground(HDC dc, const RECT & rect)
{
  CStaticSkinData * data = GetStaticSkinData();
  // Without data, or when parentBackground is set, the background window supplies the pixels;
  // otherwise the skin's background frame is drawn, with color1 as the fill colour.
  if (data == nullptr || data->parentBackground)
    PaintBackgroundWindow(dc);
  else
    SkinDrawImageFrame(data->GetOwner(), dc, rect, data->background, data->color1, true, false);
}

void CSkinStatic::DrawText(HDC dc)
{
  // Text is capped at 1023 characters, and the last slot is always terminated.
  wchar_t text[1024];
  int length = GetWindowTextW(window, text, 1024);
  text[1023] = L'\0';
  RECT client = {};
  GetClientRect(window, &client);
  // The background is painted before the data check, so even without data the area is filled
  // through the background window.
  PaintBackground(dc, client);
  CStaticSkinData * data = GetStaticSkinData();
  if (data == nullptr)
    return;

  // SaveDC and RestoreDC undo the font, colour, background mode and clip changes made for the
  // text.
  int saved = SaveDC(dc);
  SelectObject(dc, GetFont());
  SetTextColor(dc, data->font.color);
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);

  // Edit-control statics keep their enabled look when disabled.
  const bool enabledLook = (GetWindowLongW(window, GWL_STYLE) & SS_EDITCONTROL) || IsWindowEnabled(window);
  SkinDrawTextWithStyle(dc, enabledLook ? data->style : data->disabledStyle, client, text, length,
                        SkinStaticTextFormat(window));
  RestoreDC(dc, saved);
}

LRESULT CSkinStatic::EraseBackground(HDC dc)
{
  // Icon and bitmap statics leave erasing to CSkinWnd's default handling and skip CSkinControl's
  // handling.
  if (GetContentKind() != Text)
    return CSkinWnd::WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client = {};
  GetClientRect(window, &client);
  PaintBackground(dc, client);
  // Returning 1 tells Windows that the background has been erased.
  return 1;
}

LRESULT CSkinStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_ENABLE:
    case WM_SETTEXT: {
      // The control's own handling runs first; the immediate repaint then shows the new text or
      // enabled look in skin styles.
      LRESULT result = CallQuietly(message, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      UpdateWindow(window);
      return result;
    }
    case WM_PAINT: {
      // WM_PAINT is handled completely here, and the common control's own painting never runs.
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Paint(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(reinterpret_cast<HDC>(wParam));
    default:
      return CSkinControl::WindowProc(message, wParam, lParam);
  }
}
