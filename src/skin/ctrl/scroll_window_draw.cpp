/*
 * Paints skinned scroll bars. Each drawing call renders into an off-screen bitmap in local
 * coordinates and blits the finished result to the window. BarPainter opens a custom-draw sequence
 * on SkinScrollBarCustomDraw, with prepaint in its constructor and postpaint in its destructor.
 * When that reports 4, it hands every piece over as an item prepaint; otherwise it draws the piece
 * in the system's style with frame controls, edges and a pattern brush. SkinScrollBarCustomDraw
 * answers with the current skin's pictures, picking the look by item state and falling back to the
 * normal look.
 */
#include "skin/ctrl/scroll_window_draw.h"

#include "skin/ctrl/scroll_bar_look.h"
#include "skin/data/skin_data_man.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"
#include "skin/lib/skin_wnd_man.h"

#include <algorithm>

namespace {

CScrollBarSkinData * CurrentScrollBarSkin()
{
  CSkinDataMan * skin = SkinGetWndMan().GetSkinDataMan();
  // Returns null when no skin is loaded or its scroll-bar object is of another type.
  return skin != nullptr ? dynamic_cast<CScrollBarSkinData *>(skin->FindObjectByKind(SkinKindScrollBar)) : nullptr;
}

int Length(const RECT & rect, bool horizontal)
{
  return horizontal ? rect.right - rect.left : rect.bottom - rect.top;
}

// A piece of the bar from `from` to `to` along it, across its full breadth.
RECT Piece(const RECT & bar, bool horizontal, int from, int to)
{
  if (horizontal)
    return RECT{ bar.left + from, bar.top, bar.left + to, bar.bottom };
  return RECT{ bar.left, bar.top + from, bar.right, bar.top + to };
}

COLORREF FaceColor()
{
  COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  // A white highlight is used as it is; a highlight equal to the window colour would vanish on it,
  // so button face is used instead.
  if (highlight == RGB(255, 255, 255) || highlight != GetSysColor(COLOR_WINDOW))
    return highlight;
  return GetSysColor(COLOR_BTNFACE);
}

// Draws pieces of one bar, through the skin's painter or in the system's style.
class BarPainter
{
  public:
    BarPainter(const SkinScrollBar * bar, HWND window, HDC dc)
      : bar(bar), window(window), dc(dc), horizontal(bar->barType == 0), active(SkinIsScrollBarActive(bar))
    {
      item = SkinScrollBarDrawItem{ window, UINT(GetWindowLongW(window, GWL_ID)), SkinScrollBarDrawItem::Notification,
                                    SkinScrollBarDrawItem::PrePaint, dc, RECT{}, 0, 0, int(bar->barType),
                                    SkinIsRtlWindow(window) };
      // With skin data present the prepaint stage already returns 4, so skinned means a scroll-bar
      // skin is loaded.
      skinned = SkinScrollBarCustomDraw(item.controlId, &item) == 4;
    }
    ~BarPainter()
    {
      // The postpaint goes out when the painter is destroyed, which is why callers end its scope
      // before blitting the buffer.
      item.stage = SkinScrollBarDrawItem::PostPaint;
      SkinScrollBarCustomDraw(item.controlId, &item);
    }

    bool IsSkinned() const { return skinned; }

    void Arrow(const RECT & rect, int part, bool pressed, bool hot)
    {
      // An arrow is off when its own disable flag is set (1 for the first, 2 for the second), or
      // when the bar cannot scroll and the thumb is not forced.
      bool off = (bar->flags & (part == 0 ? 1u : 2u)) || (!SkinCanScroll(bar) && !(bar->flags & SkinScrollBar::ThumbAlways));
      if (Item(rect, part, pressed && !off, hot && !off, off))
        return;
      UINT state = horizontal ? (part == 0 ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT)
                              : (part == 0 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
      if (off)
        state |= DFCS_INACTIVE;
      if (bar->style == SkinScrollBar::Normal3D) {
        RECT copy = rect;
        // A pressed 3D arrow is drawn pushed and flat; an inactive arrow never looks pressed or
        // hot.
        DrawFrameControl(dc, &copy, DFC_SCROLL, state | (pressed && !off ? DFCS_PUSHED | DFCS_FLAT : 0));
        return;
      }
      FlatArrow(rect, state, pressed && !off, hot && !off && bar->style == SkinScrollBar::FlatHot);
    }

    void Page(const RECT & rect, int part, bool pressed)
    {
      // Empty pieces, such as a page area with the thumb against an arrow, draw nothing.
      if (IsRectEmpty(&rect) || Item(rect, part, pressed, false, !active))
        return;
      COLORREF fore = FaceColor(), back = GetSysColor(COLOR_SCROLLBAR);
      if (pressed) {
        fore ^= 0xFFFFFF;
        back ^= 0xFFFFFF;
      }
      const WORD pattern[8] = { 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA };
      HBITMAP checker = CreateBitmap(8, 8, 1, 1, pattern);
      HBRUSH brush = CreatePatternBrush(checker);
      // The monochrome pattern brush takes its two colours from the DC's text and background
      // colours, which are restored afterwards.
      COLORREF oldText = SetTextColor(dc, fore);
      COLORREF oldBack = SetBkColor(dc, back);
      FillRect(dc, &rect, brush);
      SetBkColor(dc, oldBack);
      SetTextColor(dc, oldText);
      DeleteObject(brush);
      DeleteObject(checker);
    }

    void Thumb(const RECT & rect, bool pressed, bool hot)
    {
      if (IsRectEmpty(&rect) || Item(rect, SB_THUMBTRACK, pressed, hot, !active))
        return;
      // Flat bars show a pressed thumb, or a hot one on FlatHot bars, as a solid shadow block.
      if (bar->style != SkinScrollBar::Normal3D && (pressed || (hot && bar->style == SkinScrollBar::FlatHot))) {
        SkinFillRect(dc, rect, GetSysColor(COLOR_BTNSHADOW));
        return;
      }
      RECT inner = rect;
      // BF_ADJUST shrinks inner to the area inside the edge, which is then filled with button
      // face.
      DrawEdge(dc, &inner, EDGE_RAISED, BF_RECT | BF_ADJUST | (bar->style != SkinScrollBar::Normal3D ? BF_FLAT : 0));
      SkinFillRect(dc, inner, GetSysColor(COLOR_BTNFACE));
    }

    // A plain track piece drawn as the scroll-bar colour.
    void Track(const RECT & rect)
    {
      // The skin sees a plain track piece as page-down.
      if (IsRectEmpty(&rect) || Item(rect, SB_PAGEDOWN, false, false, !active))
        return;
      SkinFillRect(dc, rect, GetSysColor(COLOR_SCROLLBAR));
    }

  private:
    // A flat arrow; pressed and hot ones show the glyph in white on a dark
    // ground, through a monochrome mask of the glyph.
    void FlatArrow(const RECT & rect, UINT state, bool pressed, bool hot)
    {
      int width = rect.right - rect.left, height = rect.bottom - rect.top;
      if (width <= 0 || height <= 0)
        return;
      CBitmapDC arrow(dc, width, height);
      RECT local = { 0, 0, width, height };
      DrawFrameControl(arrow, &local, DFC_SCROLL, state | DFCS_FLAT);
      if (!pressed && !hot) {
        // Normal arrows need no recolouring and are copied as drawn.
        BitBlt(dc, rect.left, rect.top, width, height, arrow, 0, 0, SRCCOPY);
        return;
      }
      HDC maskDc = CreateCompatibleDC(dc);
      HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
      HGDIOBJ oldMask = SelectObject(maskDc, mask);
      // Glyph pixels (the button-text colour) become 1 in the mask.
      SetBkColor(arrow, GetSysColor(COLOR_BTNTEXT));
      // For hot arrows the mask is inverted, so the glyph is 0 and the ground is 1.
      if (hot) {
        PatBlt(maskDc, 0, 0, width, height, WHITENESS);
        BitBlt(maskDc, 0, 0, width, height, arrow, 0, 0, SRCINVERT);
      }
      else {
        BitBlt(maskDc, 0, 0, width, height, arrow, 0, 0, SRCCOPY);
      }
      // Copying the mask onto colour paints 1 bits in the background colour and 0 bits in the text
      // colour. Hot gives a white glyph on shadow; pressed gives a white glyph on dark shadow.
      COLORREF oldBack = SetBkColor(dc, hot ? GetSysColor(COLOR_BTNSHADOW) : RGB(255, 255, 255));
      COLORREF oldText = SetTextColor(dc, hot ? RGB(255, 255, 255) : GetSysColor(COLOR_3DDKSHADOW));
      BitBlt(dc, rect.left, rect.top, width, height, maskDc, 0, 0, SRCCOPY);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBack);
      SelectObject(maskDc, oldMask);
      DeleteObject(mask);
      DeleteDC(maskDc);
    }

    // Hands the piece to the skin's painter; true when it drew it.
    bool Item(const RECT & rect, int part, bool pressed, bool hot, bool disabled)
    {
      if (!skinned)
        return false;
      item.stage = SkinScrollBarDrawItem::ItemPrePaint;
      item.rect = rect;
      item.part = part;
      // Pressed wins over hot, and hot over disabled.
      item.itemState = pressed    ? SkinScrollBarDrawItem::Pressed
                       : hot      ? SkinScrollBarDrawItem::Hot
                       : disabled ? SkinScrollBarDrawItem::Disabled
                                  : SkinScrollBarDrawItem::Normal;
      SkinScrollBarCustomDraw(item.controlId, &item);
      // Once skinned, the piece counts as drawn whatever the skin painter did with it.
      return true;
    }

    const SkinScrollBar * bar;
    HWND window;
    HDC dc;
    bool horizontal;
    bool active;
    bool skinned = false;
    SkinScrollBarDrawItem item;
};

} // namespace

LRESULT SkinScrollBarCustomDraw(UINT, SkinScrollBarDrawItem * item)
{
  CScrollBarSkinData * data = CurrentScrollBarSkin();
  if (data == nullptr || item == nullptr)
    return 0;
  // Stages other than item prepaint only confirm that the skin paints; the 0 above leaves the
  // system style in charge.
  if (item->stage != SkinScrollBarDrawItem::ItemPrePaint)
    return 4;
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = item->rightToLeft != 0;
  if (item->bar == SkinScrollBarDrawItem::SizeBox) {
    // The size box belongs to neither bar, so it is handled before a look is chosen.
    SkinDrawImagePart(skin, item->dc, item->rect, data->sizeBox, GetSysColor(COLOR_BTNFACE), true, mirror);
    return 4;
  }
  bool horizontal = item->bar == SkinScrollBarDrawItem::Horizontal;
  const SkinScrollBarState * looks = horizontal ? data->horizontal : data->vertical;
  int look = CScrollBarSkinData::Normal;
  if (item->itemState == SkinScrollBarDrawItem::Pressed)
    look = CScrollBarSkinData::Pressed;
  else if (item->itemState == SkinScrollBarDrawItem::Disabled)
    look = CScrollBarSkinData::Disabled;
  else if (item->itemState == SkinScrollBarDrawItem::Hot)
    look = CScrollBarSkinData::Hover;
  // Each piece comes from the state's look when it has one, and from the normal look otherwise.
  SkinScrollPieces normal = SkinScrollPiecesOf(looks[CScrollBarSkinData::Normal]);
  SkinScrollPieces state = SkinScrollPiecesOf(looks[look]);
  auto part = [](const SkinImagePart & wanted, const SkinImagePart & plain) -> const SkinImagePart & {
    return SkinImagePartIsEmpty(wanted) ? plain : wanted;
  };
  switch (item->part) {
    case SB_LINEUP:
      SkinDrawImagePart(skin, item->dc, item->rect, part(state.firstArrow, normal.firstArrow), 0, false, mirror);
      break;
    case SB_LINEDOWN:
      SkinDrawImagePart(skin, item->dc, item->rect, part(state.secondArrow, normal.secondArrow), 0, false, mirror);
      break;
    case SB_THUMBTRACK: {
      bool ownThumb = !SkinImagePartIsEmpty(state.thumb);
      // The thumb item covers the thumb piece, and the track is drawn under it first. The state's
      // track is only used together with the state's own thumb.
      const SkinImageFrame & track = ownThumb && !SkinImagePartIsEmpty(state.track) ? state.track : normal.track;
      const SkinImageFrame & thumb = ownThumb ? state.thumb : normal.thumb;
      SkinDrawImageFrame(skin, item->dc, item->rect, track, 0, false, mirror);
      RECT inner = item->rect;
      // The thumb sits inside the track's margins across the bar: top and bottom for a horizontal
      // bar, left and right for a vertical one.
      if (horizontal) {
        inner.top += track.margins.top;
        inner.bottom -= track.margins.bottom;
      }
      else {
        inner.left += track.margins.left;
        inner.right -= track.margins.right;
      }
      SkinDrawImageFrame(skin, item->dc, inner, thumb, 0, false, mirror);
      break;
    }
    // Page areas and plain track pieces all draw the track picture.
    default:
      SkinDrawImageFrame(skin, item->dc, item->rect,
                         SkinImagePartIsEmpty(state.track) ? normal.track : state.track, 0, false, mirror);
      break;
  }
  return 4;
}

bool SkinDrawScrollBar(const SkinScrollBar * bar, HWND window, HDC dc, const RECT & rect, int pressedPart, int hotPart)
{
  bool horizontal = bar->barType == 0;
  int length = Length(rect, horizontal);
  // A zero-length bar draws nothing and reports false.
  if (length <= 0)
    return false;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  CBitmapDC buffer(dc, width, height);
  RECT local = { 0, 0, width, height };
  bool skinned = false;
  {
    BarPainter painter(bar, window, buffer);
    skinned = painter.IsSkinned();
    int arrow = SkinGetScrollMetric(bar, SkinScrollArrowLength);
    // Both arrows fit only when together they are shorter than the bar; otherwise each gets half.
    if (2 * arrow < length) {
      painter.Arrow(Piece(local, horizontal, 0, arrow), SB_LINEUP, pressedPart == SB_LINEUP, hotPart == SB_LINEUP);
      int work = length - 2 * arrow, size = 0, start = 0;
      // The thumb is computed on the local rectangle, so start is already measured from the
      // buffer's origin.
      SkinCalcThumb(local, bar, &size, &start);
      bool bothOff = (bar->flags & 3u) == 3u;
      // A thumb is drawn only when it fits the track, and the bar can scroll with at least one
      // arrow enabled.
      if (size > 0 && work >= size && SkinCanScroll(bar) && !bothOff) {
        painter.Page(Piece(local, horizontal, arrow, start), SB_PAGEUP, pressedPart == SB_PAGEUP);
        painter.Thumb(Piece(local, horizontal, start, start + size), pressedPart == SB_THUMBTRACK,
                      hotPart == SB_THUMBTRACK);
        painter.Page(Piece(local, horizontal, start + size, length - arrow), SB_PAGEDOWN,
                     pressedPart == SB_PAGEDOWN);
      }
      else if (!SkinCanScroll(bar) && (bar->flags & SkinScrollBar::ThumbAlways) && int(bar->minThumbSize) < work) {
        // A forced thumb on a bar that cannot scroll fills the track except its last pixel, which
        // is drawn as track.
        painter.Thumb(Piece(local, horizontal, arrow, length - arrow - 1), false, false);
        painter.Track(Piece(local, horizontal, length - arrow - 1, length - arrow));
      }
      else {
        // Otherwise the whole track is one page area, drawn disabled when the bar is inactive.
        painter.Page(Piece(local, horizontal, arrow, length - arrow), SB_PAGEDOWN, false);
      }
      painter.Arrow(Piece(local, horizontal, length - arrow, length), SB_LINEDOWN, pressedPart == SB_LINEDOWN,
                    hotPart == SB_LINEDOWN);
    }
    else {
      // A 25-pixel bar gives arrows over 0..12 and 13..25, with pixel 12 drawn as track.
      int half = length / 2;
      painter.Arrow(Piece(local, horizontal, 0, half), SB_LINEUP, pressedPart == SB_LINEUP, hotPart == SB_LINEUP);
      if (length % 2)
        painter.Track(Piece(local, horizontal, half, half + 1));
      painter.Arrow(Piece(local, horizontal, length - half, length), SB_LINEDOWN, pressedPart == SB_LINEDOWN,
                    hotPart == SB_LINEDOWN);
    }
  }
  BitBlt(dc, rect.left, rect.top, width, height, buffer, 0, 0, SRCCOPY);
  return skinned;
}

bool SkinDrawWindowScrollBar(const SkinScrollWindow * state, HWND window, HDC dc, int bar, int pressedPart,
                             int hotPart)
{
  RECT rect = {}, windowRect = {};
  SkinGetScrollBarRect(state, bar, window, &rect);
  GetWindowRect(window, &windowRect);
  // Bar rectangles are in screen coordinates; shifting them by the window's origin makes them fit
  // a window DC.
  OffsetRect(&rect, -windowRect.left, -windowRect.top);
  return SkinDrawScrollBar(bar == SB_HORZ ? &state->horizontal : &state->vertical, window, dc, rect, pressedPart,
                           hotPart);
}

// Draws only the track, with the thumb at thumbStart measured from the track's start; the thumb is
// always drawn pressed and hot.
void SkinDrawScrollTrack(const SkinScrollBar * bar, HWND window, HDC dc, const RECT & track, int thumbStart,
                         int thumbSize)
{
  bool horizontal = bar->barType == 0;
  int length = Length(track, horizontal);
  if (length <= 0)
    return;
  int width = track.right - track.left, height = track.bottom - track.top;
  CBitmapDC buffer(dc, width, height);
  RECT local = { 0, 0, width, height };
  {
    BarPainter painter(bar, window, buffer);
    painter.Page(Piece(local, horizontal, 0, thumbStart), SB_PAGEUP, false);
    painter.Thumb(Piece(local, horizontal, thumbStart, thumbStart + thumbSize), true, true);
    painter.Page(Piece(local, horizontal, thumbStart + thumbSize, length), SB_PAGEDOWN, false);
  }
  BitBlt(dc, track.left, track.top, width, height, buffer, 0, 0, SRCCOPY);
}

void SkinDrawScrollSizeBox(HWND window, HDC dc, const RECT & rect, bool skinned, bool grip)
{
  if (skinned) {
    // A size-box item goes straight to the skin's painter, with no prepaint or postpaint around
    // it.
    SkinScrollBarDrawItem item = { window, UINT(GetWindowLongW(window, GWL_ID)), SkinScrollBarDrawItem::Notification,
                                   SkinScrollBarDrawItem::ItemPrePaint, dc, rect, 0, SkinScrollBarDrawItem::Normal,
                                   SkinScrollBarDrawItem::SizeBox, SkinIsRtlWindow(window) };
    SkinScrollBarCustomDraw(item.controlId, &item);
    return;
  }
  if (grip) {
    RECT copy = rect;
    bool left = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    // With the vertical bar on the left, the DFCS_SCROLLSIZEGRIPRIGHT variant of the grip is
    // drawn.
    DrawFrameControl(dc, &copy, DFC_SCROLL, left ? DFCS_SCROLLSIZEGRIPRIGHT : DFCS_SCROLLSIZEGRIP);
    return;
  }
  SkinFillRect(dc, rect, GetSysColor(COLOR_BTNFACE));
}
