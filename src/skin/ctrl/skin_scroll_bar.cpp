/*
 * Replaces the drawing and mouse handling of a scroll-bar control. After attaching, a posted
 * message makes TakeOver copy the control's real scroll values into info. From then on the SBM_
 * messages read and write info, and also forward the values to the common control. Painting
 * derives arrow, track and thumb rectangles from info, the client size and the arrow and thumb
 * sizes measured from the skin. Mouse presses set element and tracking, and the timer and mouse
 * moves then send WM_HSCROLL or WM_VSCROLL to the parent. The parent changes the position through
 * SBM_SETSCROLLINFO or SBM_SETPOS, which repaints the bar.
 */
#include "skin/ctrl/skin_scroll_bar.h"

#include "skin/draw/bitmap_dc.h"
#include "skin/draw/skin_draw.h"
#include "skin/hook/user32_hooks.h"
#include "skin/wnd/skin_messages.h"

#include <windowsx.h>

#include <algorithm>

namespace {

int Width(const RECT & rect) { return rect.right - rect.left; }
int Height(const RECT & rect) { return rect.bottom - rect.top; }

// The scroll code an element sends while held.
WORD ElementCode(int element)
{
  // PageAfter, and any other value, falls to the default SB_PAGEDOWN.
  switch (element) {
    case CSkinScrollBar::FirstArrow: return SB_LINEUP;
    case CSkinScrollBar::SecondArrow: return SB_LINEDOWN;
    case CSkinScrollBar::PageBefore: return SB_PAGEUP;
    default: return SB_PAGEDOWN;
  }
}

bool IsRepeating(int element)
{
  // This relies on the enum order: the two arrows and the two page areas lie between FirstArrow
  // and PageAfter, while Thumb and Nowhere lie outside.
  return element >= CSkinScrollBar::FirstArrow && element <= CSkinScrollBar::PageAfter;
}

} // namespace

CSkinScrollBar::CSkinScrollBar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindScrollBar), grabOffset(0), takenOver(0), info{}, element(Nowhere), tracking(0),
    horizontalMinThumb(0), horizontalArrow(0), verticalMinThumb(0), verticalArrow(0)
{
  info.cbSize = sizeof info;
}

CScrollBarSkinData * CSkinScrollBar::GetScrollSkinData() const
{
  return dynamic_cast<CScrollBarSkinData *>(skinData);
}

void CSkinScrollBar::MeasurePieces(CScrollBarSkinData * data)
{
  if (data == nullptr)
    return;
  // Sizes come from the Normal state only. The horizontal arrow and thumb are measured by width
  // and the vertical ones by height, that is, along each bar.
  const SkinScrollBarState & horizontal = data->horizontal[CScrollBarSkinData::Normal];
  const SkinScrollBarState & vertical = data->vertical[CScrollBarSkinData::Normal];
  horizontalArrow = Width(horizontal.firstArrow.source);
  horizontalMinThumb = Width(horizontal.thumb.source);
  verticalArrow = Height(vertical.firstArrow.source);
  verticalMinThumb = Height(vertical.thumb.source);
}

CSkinData * CSkinScrollBar::SetSkinData(CSkinData * data)
{
  // The pieces are measured before the base stores the data. A null or non-scroll-bar object
  // leaves the old sizes in place.
  MeasurePieces(dynamic_cast<CScrollBarSkinData *>(data));
  return CSkinControl::SetSkinData(data);
}

WNDPROC CSkinScrollBar::Attach(HWND handle)
{
  WNDPROC previous = CSkinControl::Attach(handle);
  // Taking over is posted rather than done here, so the real scroll values are read after the
  // attach has finished.
  if (previous != nullptr)
    PostMessageW(handle, SkinMsgControlSkinUpdate, 0, 0);
  return previous;
}

void CSkinScrollBar::TakeOver()
{
  SCROLLINFO current = { sizeof current, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0 };
  // The values are read through the system's own scroll routine, the state the common control
  // itself holds.
  SkinSystemScroll().getScrollInfo(window, SB_CTL, &current);
  info = current;
  takenOver = 1;
  Redraw();
}

bool CSkinScrollBar::IsHorizontal() const
{
  return !(GetWindowLongW(window, GWL_STYLE) & SBS_VERT);
}

bool CSkinScrollBar::IsSizeGrip() const
{
  return (GetWindowLongW(window, GWL_STYLE) & SBS_SIZEGRIP) != 0;
}

void CSkinScrollBar::GetMetrics(int * arrow, int * minThumb) const
{
  RECT client = {};
  GetClientRect(window, &client);
  bool horizontal = IsHorizontal();
  // Example: a vertical bar 100 pixels high with a 17-pixel arrow image keeps 17, since 17 is
  // below 50. The least thumb is then capped at 100 - 34 = 66.
  int extent = horizontal ? Width(client) : Height(client);
  // Sizes from the skin never exceed the control: two arrows fit, and the
  // least thumb fits between them.
  *arrow = std::min(std::max(horizontal ? horizontalArrow : verticalArrow, 0), extent / 2);
  *minThumb = std::min(std::max(horizontal ? horizontalMinThumb : verticalMinThumb, 0), extent - 2 * *arrow);
}

void CSkinScrollBar::GetThumb(const SCROLLINFO & info, bool horizontal, int arrow, int minThumb, const RECT & client,
                              int * start, int * length)
{
  int s = horizontal ? client.left : client.top;
  int e = horizontal ? client.right : client.bottom;
  int track = e - s - 2 * arrow;
  // The subtraction is unsigned, so a range with nMax below nMin wraps to a value above huge and
  // is treated as too large.
  auto range = uint32_t(info.nMax) - uint32_t(info.nMin);
  *start = s + arrow;
  *length = 0;
  // When the arrows fill the whole bar, the thumb gets length 0 at the end of the first arrow.
  if (track <= 0)
    return;
  // Ranges up to this value keep int(range) + 1 within an int.
  const uint32_t huge = 0x7FFFFFFE;
  if (info.nPage != 0) {
    // With a page set and a range too large, the length stays 0 and no thumb is shown.
    if (range > huge)
      return;
    *length = std::max(MulDiv(int(info.nPage), track, int(range) + 1), minThumb);
  }
  else {
    *length = minThumb;
  }
  *length = std::min(std::max(*length, 0), track);
  int offset = 0;
  if (range <= huge) {
    // Example: client 0 to 100, arrow 17 gives a track of 66. With nMin 0, nMax 99, nPage 10 and a
    // least thumb of 8, the length is max(MulDiv(10, 66, 100) = 7, 8) = 8. The denominator is 99 -
    // 10 + 1 = 90. For nPos 45 the offset is MulDiv(45, 58, 90) = 29, so start is 17 + 29 = 46.
    int denominator = int(range) - int(std::max(info.nPage, 1u)) + 1;
    // A non-positive denominator, where the page covers the range, puts the thumb at the track's
    // start.
    offset = denominator > 0 ? MulDiv(info.nPos - info.nMin, track - *length, denominator) : 0;
    offset = std::min(std::max(offset, 0), track - *length);
  }
  *start = s + arrow + offset;
}

void CSkinScrollBar::GetPartRects(RECT * first, RECT * second, RECT * thumb) const
{
  RECT client = {};
  GetClientRect(window, &client);
  int arrow = 0, minThumb = 0, start = 0, length = 0;
  GetMetrics(&arrow, &minThumb);
  bool horizontal = IsHorizontal();
  GetThumb(info, horizontal, arrow, minThumb, client, &start, &length);
  if (horizontal) {
    *first = RECT{ client.left, client.top, client.left + arrow, client.bottom };
    *second = RECT{ client.right - arrow, client.top, client.right, client.bottom };
    *thumb = RECT{ start, client.top, start + length, client.bottom };
  }
  else {
    *first = RECT{ client.left, client.top, client.right, client.top + arrow };
    *second = RECT{ client.left, client.bottom - arrow, client.right, client.bottom };
    *thumb = RECT{ client.left, start, client.right, start + length };
  }
}

CSkinScrollBar::Element CSkinScrollBar::HitTest(int x, int y) const
{
  RECT first = {}, second = {}, thumb = {}, client = {};
  GetPartRects(&first, &second, &thumb);
  GetClientRect(window, &client);
  POINT point = { x, y };
  // The arrows and the thumb are tested first. An empty thumb rectangle contains no point, so it
  // never matches.
  if (PtInRect(&first, point))
    return FirstArrow;
  if (PtInRect(&second, point))
    return SecondArrow;
  if (PtInRect(&thumb, point))
    return Thumb;
  if (!PtInRect(&client, point))
    return Nowhere;
  bool horizontal = IsHorizontal();
  int along = horizontal ? x : y;
  int firstEnd = horizontal ? first.right : first.bottom;
  int thumbStart = horizontal ? thumb.left : thumb.top;
  int thumbEnd = horizontal ? thumb.right : thumb.bottom;
  int secondStart = horizontal ? second.left : second.top;
  // The page areas are the gaps between the first arrow's end and the thumb, and between the thumb
  // and the second arrow.
  if (along >= firstEnd && along < thumbStart)
    return PageBefore;
  if (along >= thumbEnd && along < secondStart)
    return PageAfter;
  return Nowhere;
}

void CSkinScrollBar::Notify(WORD code, int position)
{
  // The position goes in the high word of wParam and is cut to 16 bits. lParam carries the bar's
  // own handle, as a scroll-bar control's notices do.
  SendMessageW(GetParent(window), IsHorizontal() ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, WORD(position)),
               reinterpret_cast<LPARAM>(window));
}

void CSkinScrollBar::Redraw()
{
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
}

void CSkinScrollBar::OnLButtonDown(int x, int y)
{
  element = HitTest(x, y);
  // The capture keeps mouse moves and the button release coming while the mouse is outside the
  // bar.
  SetCapture(window);
  if (IsRepeating(element)) {
    tracking = 1;
    // One notice is sent at once, and the timer then repeats it every RepeatPeriod milliseconds.
    Notify(ElementCode(element));
    SetTimer(window, RepeatTimer, RepeatPeriod, nullptr);
  }
  else if (element == Thumb) {
    tracking = 1;
    RECT first = {}, second = {}, thumb = {};
    GetPartRects(&first, &second, &thumb);
    // grabOffset is how far into the thumb the press landed, so dragging keeps that point under
    // the cursor.
    grabOffset = IsHorizontal() ? x - thumb.left : y - thumb.top;
    Notify(SB_THUMBTRACK, info.nPos);
  }
  else {
    // A press outside every element keeps neither the capture nor any tracking.
    ReleaseCapture();
    return;
  }
  // The pressed look shows at once, whether or not the parent moves the bar.
  Redraw();
}

void CSkinScrollBar::OnTimer()
{
  if (!tracking)
    return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  // The cursor is read from the screen because a WM_TIMER message carries no mouse position.
  ScreenToClient(window, &cursor);
  if (element == FirstArrow || element == SecondArrow) {
    // Arrows repeat for as long as the timer runs, with no cursor check.
    Notify(ElementCode(element));
    return;
  }
  // Any other element, such as the thumb, gets no repeat.
  if (element != PageBefore && element != PageAfter)
    return;
  RECT first = {}, second = {}, thumb = {};
  GetPartRects(&first, &second, &thumb);
  // The thumb has reached the cursor: the page repeat ends.
  if (PtInRect(&thumb, cursor)) {
    KillTimer(window, RepeatTimer);
    return;
  }
  Notify(ElementCode(element));
}

int CSkinScrollBar::GetDragPosition(int x, int y) const
{
  RECT client = {}, first = {}, second = {}, thumb = {};
  GetClientRect(window, &client);
  GetPartRects(&first, &second, &thumb);
  int arrow = 0, minThumb = 0;
  GetMetrics(&arrow, &minThumb);
  bool horizontal = IsHorizontal();
  int64_t span = int64_t(info.nMax) - info.nMin;
  if (info.nPage != 0)
    span += 1 - int64_t(info.nPage);
  // The track here is the room the thumb can travel: the client length less the thumb and both
  // arrows.
  int track = (horizontal ? Width(client) - Width(thumb) : Height(client) - Height(thumb)) - 2 * arrow;
  int64_t position = info.nMin;
  if (span > 0 && track > 0)
    position += int64_t(double((horizontal ? x : y) - grabOffset - arrow) * double(span) / track);
  // The result is kept between nMin and nMin plus the span, and a negative span pins it to nMin.
  position = std::min(std::max(position, int64_t(info.nMin)), int64_t(info.nMin) + std::max(span, int64_t(0)));
  return int(position);
}

void CSkinScrollBar::OnMouseMove(WPARAM keys, int x, int y)
{
  // The mouse is ignored until the bar is taken over, and always on a size grip.
  if (!takenOver || IsSizeGrip())
    return;
  if (!(keys & MK_LBUTTON)) {
    // With the button up, moving only updates the hover element, and repaints only when that
    // element changes.
    int under = HitTest(x, y);
    if (under != element) {
      element = under;
      Redraw();
    }
    return;
  }
  if (!tracking)
    return;
  if (IsRepeating(element)) {
    // Off the pressed element the repeat pauses; back on it, it resumes.
    KillTimer(window, RepeatTimer);
    if (HitTest(x, y) == element)
      SetTimer(window, RepeatTimer, RepeatPeriod, nullptr);
    return;
  }
  if (element != Thumb)
    return;
  int position = GetDragPosition(x, y);
  int kept = info.nPos;
  // The drag position is put in place just for this paint, then restored. The kept position
  // changes only when the parent sets it.
  info.nPos = position;
  RECT client = {};
  GetClientRect(window, &client);
  HDC dc = ::GetDC(window);
  {
    // The bar is painted into an off-screen bitmap and copied in one blit.
    CBitmapDC buffer(dc, client.right, client.bottom);
    Paint(buffer);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
  }
  ::ReleaseDC(window, dc);
  info.nPos = kept;
  Notify(SB_THUMBTRACK, position);
}

void CSkinScrollBar::OnLButtonUp(int x, int y)
{
  // The timer and the capture are released even when nothing was being tracked.
  KillTimer(window, RepeatTimer);
  ReleaseCapture();
  if (!tracking)
    return;
  if (element == Thumb)
    Notify(SB_THUMBPOSITION, GetDragPosition(x, y));
  Notify(SB_ENDSCROLL);
  tracking = 0;
  Redraw();
}

void CSkinScrollBar::OnMouseLeave()
{
  // A held element stays pressed when the mouse leaves with the capture.
  if (!tracking)
    element = Nowhere;
  CSkinControl::OnMouseLeave();
}

SkinScrollPieces CSkinScrollBar::ChooseGroup() const
{
  CScrollBarSkinData * data = GetScrollSkinData();
  // This dereferences the skin data without a check, so it relies on the callers' null checks, as
  // DrawBar makes.
  const SkinScrollBarState * looks = IsHorizontal() ? data->horizontal : data->vertical;
  SkinScrollPieces normal = SkinScrollPiecesOf(looks[CScrollBarSkinData::Normal]);
  if (!IsWindowEnabled(window)) {
    SkinScrollPieces disabled = SkinScrollPiecesOf(looks[CScrollBarSkinData::Disabled]);
    // Each disabled piece the skin leaves empty falls back to its normal piece.
    if (SkinImagePartIsEmpty(disabled.firstArrow))
      disabled.firstArrow = normal.firstArrow;
    if (SkinImagePartIsEmpty(disabled.secondArrow))
      disabled.secondArrow = normal.secondArrow;
    if (SkinImagePartIsEmpty(disabled.track))
      disabled.track = normal.track;
    if (SkinImagePartIsEmpty(disabled.thumb))
      disabled.thumb = normal.thumb;
    return disabled;
  }
  SkinScrollPieces shown = normal;
  // While tracking, the Pressed state is used; otherwise Hover. Only the element under the mouse
  // or held takes it, and only when that state has the piece. The track and the page areas keep
  // the normal look.
  SkinScrollPieces active = SkinScrollPiecesOf(looks[tracking ? CScrollBarSkinData::Pressed : CScrollBarSkinData::Hover]);
  if (element == FirstArrow && !SkinImagePartIsEmpty(active.firstArrow))
    shown.firstArrow = active.firstArrow;
  else if (element == SecondArrow && !SkinImagePartIsEmpty(active.secondArrow))
    shown.secondArrow = active.secondArrow;
  else if (element == Thumb && !SkinImagePartIsEmpty(active.thumb))
    shown.thumb = active.thumb;
  return shown;
}

void CSkinScrollBar::DrawBar(HDC dc, const RECT & rect)
{
  CScrollBarSkinData * data = GetScrollSkinData();
  if (data == nullptr)
    return;
  CSkinDataMan * skin = data->GetOwner();
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Until taken over, there are no scroll values to place parts by, so only the horizontal normal
  // track frame fills the rect.
  if (!takenOver) {
    SkinDrawImageFrame(skin, dc, rect, SkinScrollTrackFrame(data->horizontal[CScrollBarSkinData::Normal]), face,
                       true, false);
    return;
  }
  RECT first = {}, second = {}, thumb = {};
  GetPartRects(&first, &second, &thumb);
  SkinScrollPieces pieces = ChooseGroup();
  SkinDrawImageFrame(skin, dc, rect, pieces.track, face, true, false);
  SkinDrawImagePart(skin, dc, first, pieces.firstArrow, face, true, false);
  SkinDrawImagePart(skin, dc, second, pieces.secondArrow, face, true, false);
  if (!IsRectEmpty(&thumb))
    SkinDrawImageFrameKeyed(skin, dc, thumb, pieces.thumb, keyColor, false);
}

void CSkinScrollBar::Paint(HDC dc)
{
  CScrollBarSkinData * data = GetScrollSkinData();
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  if (IsSizeGrip()) {
    SkinDrawImagePart(data->GetOwner(), dc, client, data->sizeBox, GetSysColor(COLOR_BTNFACE), true, false);
    return;
  }
  // A size still at zero is measured again from the current data before drawing.
  if (horizontalArrow == 0 || horizontalMinThumb == 0 || verticalArrow == 0 || verticalMinThumb == 0)
    MeasurePieces(data);
  DrawBar(dc, client);
}

LRESULT CSkinScrollBar::OnSetScrollInfo(WPARAM redraw, const SCROLLINFO * update, LPARAM original)
{
  int previous = info.nPos;
  // A missing update or one with another cbSize changes nothing and returns the current position.
  if (update == nullptr || update->cbSize != sizeof(SCROLLINFO))
    return previous;
  int low = info.nMin, high = info.nMax;
  if (update->fMask & SIF_PAGE)
    info.nPage = update->nPage;
  if (update->fMask & SIF_POS) {
    // The position is kept within the range held before this update, since SIF_RANGE is applied
    // after it. Setting the position also resets the track position.
    info.nPos = std::max(std::min(update->nPos, high), low);
    info.nTrackPos = info.nPos;
  }
  if (update->fMask & SIF_RANGE) {
    info.nMin = update->nMin;
    info.nMax = update->nMax;
  }
  if (update->fMask & SIF_TRACKPOS)
    info.nTrackPos = update->nTrackPos;
  if (update->fMask & SIF_DISABLENOSCROLL) {
    // Disabled only when the new values leave nothing to scroll.
    bool scrollable = info.nMin < info.nMax && info.nPage <= uint32_t(info.nMax - info.nMin);
    // Example: nMin 0, nMax 50 and nPage 60 leave nothing to scroll, since 60 is more than 50. The
    // bar is disabled and the update is not forwarded to the common control.
    if (!scrollable) {
      EnableWindow(window, FALSE);
      return previous;
    }
  }
  // The common control keeps the values too, without drawing.
  CSkinControl::WindowProc(SBM_SETSCROLLINFO, 0, original);
  if (redraw)
    Redraw();
  return info.nPos;
}

LRESULT CSkinScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // Mouse presses and releases are handled here only once taken over, and never on a size grip.
  bool interactive = takenOver && !IsSizeGrip();
  switch (message) {
    case WM_ENABLE:
      if (!takenOver)
        break;
      {
        // The enable change goes to the common control without its drawing; the bar is then
        // repainted with the disabled or normal pieces.
        LRESULT result = CallQuietly(message, wParam, lParam);
        Redraw();
        return result;
      }
    case SBM_SETSCROLLINFO:
      if (!takenOver)
        break;
      return OnSetScrollInfo(wParam, reinterpret_cast<const SCROLLINFO *>(lParam), lParam);
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      // The older messages change the kept values the same way.
      if (!takenOver)
        break;
      // SBM_SETPOS carries the position in wParam and the redraw flag in lParam. The range
      // messages carry the minimum and maximum, and only SBM_SETRANGEREDRAW redraws.
      SCROLLINFO update = { sizeof update, SIF_POS, 0, 0, 0, int(wParam), 0 };
      WPARAM redraw = lParam;
      if (message != SBM_SETPOS) {
        update = SCROLLINFO{ sizeof update, SIF_RANGE, int(wParam), int(lParam), 0, 0, 0 };
        redraw = message == SBM_SETRANGEREDRAW;
      }
      int previous = info.nPos;
      OnSetScrollInfo(redraw, &update, reinterpret_cast<LPARAM>(&update));
      // The legacy messages return the position held before the change.
      return previous;
    }
    case SBM_GETPOS:
      // This answers from info whether or not the bar is taken over.
      return info.nPos;
    case SBM_GETRANGE:
      if (!takenOver)
        break;
      // Each of the range outputs is written only when its pointer is given.
      if (wParam != 0)
        *reinterpret_cast<int *>(wParam) = info.nMin;
      if (lParam != 0)
        *reinterpret_cast<int *>(lParam) = info.nMax;
      return 0;
    case SBM_GETSCROLLINFO: {
      if (!takenOver)
        break;
      auto * asked = reinterpret_cast<SCROLLINFO *>(lParam);
      if (asked == nullptr)
        return 0;
      if (asked->fMask & SIF_PAGE)
        asked->nPage = info.nPage;
      if (asked->fMask & SIF_POS)
        asked->nPos = info.nPos;
      if (asked->fMask & SIF_RANGE) {
        asked->nMin = info.nMin;
        asked->nMax = info.nMax;
      }
      if (asked->fMask & SIF_TRACKPOS)
        asked->nTrackPos = info.nTrackPos;
      // Nonzero when any of the asked fields was filled.
      return (asked->fMask & (SIF_TRACKPOS | SIF_PAGE | SIF_POS | SIF_RANGE)) != 0;
    }
    case WM_ERASEBKGND:
      // The background is not erased, since the skin's painting covers the whole bar.
      return 1;
    case WM_TIMER:
      // Timers other than RepeatTimer go on to the base.
      if (wParam != RepeatTimer)
        break;
      OnTimer();
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove(wParam, x, y);
      // The common control's own hot tracking would draw over the skin, and
      // its own mouse tracking replaces the control's leave notice.
      if (takenOver) {
        LRESULT result = CallQuietly(message, wParam, lParam);
        // Hover tracking is renewed after each move so that the leave notice keeps coming.
        RenewHoverTracking();
        return result;
      }
      break;
    case WM_MOUSELEAVE:
      if (takenOver)
        return CallQuietly(message, wParam, lParam);
      break;
    case WM_LBUTTONDOWN:
    // A double click acts as a second press.
    case WM_LBUTTONDBLCLK:
      if (!interactive)
        break;
      HideTooltip();
      OnLButtonDown(x, y);
      return 0;
    case WM_LBUTTONUP:
      if (!interactive)
        break;
      OnLButtonUp(x, y);
      return 0;
    case SkinMsgControlSkinUpdate:
      // This is the message Attach posts: the bar takes the control's values over and repaints.
      TakeOver();
      return 0;
    default:
      break;
  }
  return CSkinControl::WindowProc(message, wParam, lParam);
}
