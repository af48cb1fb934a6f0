/*
 * Makes a static control act as a web link. PreSubclassWindow gives it click notices, an
 * underlined copy of its font, the hand cursor and a tooltip. Mouse moves turn the hovered state
 * on and off with mouse capture, and TextColour picks the colour from that state. A click either
 * reports to the parent or opens the address through LinkAddressOf and OpenWebAddress, and then
 * marks the link visited. On a skinned parent OnPaint draws the text itself on a memory surface.
 */
#include "gui/HyperLink.h"

#include "gui/ExternalPrograms.h"
#include "gui/MemDC.h"
#include "gui/resource.h"

#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"
#include "winframe/app.h"

#include <cwctype>

namespace {

const UINT_PTR ToolId = 1001;

// "letters://" at the start: the text names its own scheme.
bool HasScheme(const std::wstring & text)
{
  const size_t separator = text.find(L"://");
  if (separator == std::wstring::npos || separator == 0 || !iswalpha(text[0]))
    return false;
  for (size_t i = 1; i < separator; ++i) {
    if (!iswalnum(text[i]) && text[i] != L'+' && text[i] != L'-' && text[i] != L'.')
      return false;
  }
  return true;
}

} // namespace

BEGIN_MESSAGE_MAP(CHyperLink, CStatic)
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_PAINT()
  ON_CONTROL_REFLECT(STN_CLICKED, OnClicked)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

std::wstring LinkAddressOf(const std::wstring & text)
{
  return IsWebAddress(text) || HasScheme(text) ? text : L"http://" + text;
}


void CHyperLink::PreSubclassWindow()
{
  // Without SS_NOTIFY a static control sends no STN_CLICKED, so OnClicked would never run.
  ModifyStyle(0, SS_NOTIFY);

  LOGFONTW font{};
  HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // Copies the control's font, or the default GUI font when it has none, so the link keeps its
  // face and size and only gains the underline; if the new font cannot be made, the old one stays.
  GetObjectW(current != nullptr ? static_cast<HGDIOBJ>(current) : GetStockObject(DEFAULT_GUI_FONT), sizeof(font),
             &font);
  font.lfUnderline = TRUE;
  if (underlinedFont.CreateFontIndirect(&font))
    SetFont(&underlinedFont, true);

  cursor = LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_HAND_CURSOR));
  SendMessage(STM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(cursor));

  if (toolTip.Create(this, TTS_ALWAYSTIP)) {
    CRect client;
    GetClientRect(client);
    // One tool with empty text covers the whole client area, under identifier 1001.
    toolTip.AddTool(this, L"", client, ToolId);
    toolTip.ShowWindow(SW_HIDE);
  }
}


bool CHyperLink::PreTranslateMessage(MSG * msg)
{
  // The tooltip sees only the mouse messages relayed to it here, and only once it has been
  // created.
  if (toolTip.GetSafeHwnd() != nullptr)
    toolTip.RelayEvent(msg);
  return CStatic::PreTranslateMessage(msg);
}


void CHyperLink::OnMouseMove(UINT flags, CPoint point)
{
  CStatic::OnMouseMove(flags, point);
  // Mouse capture keeps moves arriving after the pointer leaves, so a move outside the client area
  // ends the hover and releases capture; moves inside while hovered change nothing.
  if (hovered) {
    CRect client;
    GetClientRect(client);
    if (client.PtInRect(point))
      return;
    hovered = false;
    ReleaseCapture();
    Redraw();
  } else {
    hovered = true;
    Redraw();
    SetCapture(m_hWnd);
  }
}


BOOL CHyperLink::OnSetCursor(CWnd *, UINT, UINT)
{
  ::SetCursor(cursor);
  // Returning TRUE stops the default handling from putting the class cursor back.
  return TRUE;
}


void CHyperLink::OnClicked()
{
  // The link is marked visited whichever way the click is handled.
  if (notifyParent)
    ::SendMessageW(::GetParent(m_hWnd), ClickReport, WPARAM(GetDlgCtrlID()), 0);
  else
    OpenUrl(m_url);
  visited = true;
  Invalidate(true);
}


COLORREF CHyperLink::TextColour() const
{
  // Visited takes precedence over hovered, so a visited link no longer turns red under the mouse.
  if (visited)
    return VisitedColour;
  return hovered ? HoverColour : LinkColour;
}


HBRUSH CHyperLink::CtlColor(CDC * dc, UINT)
{
  dc->SetTextColor(TextColour());
  dc->SetBkMode(TRANSPARENT);
  // A null brush with transparent mode leaves the parent's background under the text.
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}


// On a skinned window the skin draws static texts in its own colours and
// answers their colour messages itself: there the link draws its text, on
// the background that window gives it. Elsewhere the static control draws
// it, in the colours the link answers.
void CHyperLink::OnPaint()
{
  CRect client;
  GetClientRect(client);
  CClientDC window(this);
  CMemDC surface(&window, client);
  // A zero answer means the parent draws no background for its children, and the static control
  // paints itself.
  if (::SendMessageW(::GetParent(m_hWnd), SkinMsgChildBackground, reinterpret_cast<WPARAM>(surface.GetSafeHdc()),
                     reinterpret_cast<LPARAM>(m_hWnd)) == 0) {
    Default();
    return;
  }
  surface.SelectObject(reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
  CtlColor(&surface, CTLCOLOR_STATIC);
  const std::wstring text = GetWindowText();
  surface.DrawText(text.c_str(), int(text.size()), client, SkinStaticTextFormat(m_hWnd));
  // The paint DC is made only after the drawing is done; its BeginPaint validates the region being
  // painted.
  CPaintDC dc(this);
  dc.BitBlt(client.left, client.top, client.Width(), client.Height(), &surface, client.left, client.top, SRCCOPY);
}


bool CHyperLink::OpenUrl(const std::wstring & address)
{
  // An empty address falls back to the window text only while a window exists; with both empty
  // nothing opens and the result is false.
  std::wstring text = address.empty() && m_hWnd != nullptr ? GetWindowText() : address;
  if (text.empty())
    return false;
  return OpenWebAddress(LinkAddressOf(text));
}


void CHyperLink::Redraw()
{
  // RDW_UPDATENOW repaints before returning, so the colour changes with the mouse move rather than
  // at the next paint.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
