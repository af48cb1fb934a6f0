#include "gui/CustomBitmap.h"

#include "gui/ControlClass.h"

namespace {

const wchar_t ClassName[] = L"CustomBitmap";

// One axis of the centring: a smaller picture moves to the middle of the
// client area; of a larger one, the middle part shows.
void CentreAxis(int pictureSize, LONG & clientStart, LONG & clientEnd, LONG & source)
{
  int clientSize = int(clientEnd - clientStart);
  if (pictureSize < clientSize) {
    clientStart += (clientSize - pictureSize) / 2;
    clientEnd = clientStart + pictureSize;
  } else {
    source = (pictureSize - clientSize) / 2;
  }
}

} // namespace

BEGIN_MESSAGE_MAP(CCustomBitmap, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCustomBitmap::CCustomBitmap(const wchar_t * text)
  : text(text != nullptr ? text : L"")
{
  RegisterControlClass(ClassName);
}


bool CCustomBitmap::Create(CWnd * parent, const RECT & rect, bool visible)
{
  return CreateEx(0, ClassName, L"", WS_CHILD | (visible ? WS_VISIBLE : 0), rect, parent, 1);
}


bool CCustomBitmap::Loaded(bool succeeded)
{
  if (succeeded && m_hWnd != nullptr)
    Invalidate(true);
  return succeeded;
}


bool CCustomBitmap::LoadBitmapFile(const wchar_t * path, COLORREF transparent)
{
  return Loaded(image.LoadFromFile(path, transparent, 0, 0));
}


bool CCustomBitmap::LoadBitmapResource(UINT resourceId, COLORREF transparent)
{
  return Loaded(image.LoadFromResource(resourceId, transparent, 0, 0));
}


bool CCustomBitmap::LoadIconResource(UINT resourceId, int width, int height)
{
  return Loaded(image.LoadIconResource(resourceId, width, height, 0, 0, 0));
}


void CCustomBitmap::OnPaint()
{
  if (!image.IsEmpty()) {
    CRect client;
    GetClientRect(client);
    CPoint source(0, 0);
    CentreAxis(image.GetWidth(), client.left, client.right, source.x);
    CentreAxis(image.GetHeight(), client.top, client.bottom, source.y);
    CClientDC dc(this);
    image.Draw(&dc, client, source);
  } else if (!text.empty()) {
    DrawText();
  }
  Default();
}


void CCustomBitmap::DrawText()
{
  // Before any picture was loaded the box is the client area; after a
  // failed load it keeps the last picture's size.
  CRect box;
  GetClientRect(box);
  if (image.GetWidth() > 0 && image.GetHeight() > 0)
    box = CRect(0, 0, image.GetWidth() * 4 / 5, image.GetHeight() * 4 / 5);
  CPaintDC dc(this);
  dc.Rectangle(box);
  // The text may be larger than the box: it must not blank the frame.
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(text.c_str(), int(text.size()), box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}


BOOL CCustomBitmap::OnEraseBkgnd(CDC *)
{
  return TRUE;
}
