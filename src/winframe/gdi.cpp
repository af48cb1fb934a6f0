/*
 * Wraps GDI objects and device contexts so each object releases its handle. Every Create and Load
 * call of the GDI objects goes through Attach, so an earlier handle is deleted first and a failed
 * creation keeps the old one. A CDC deletes only contexts it made or got through Attach. CPaintDC
 * and CClientDC pair BeginPaint with EndPaint, and GetDC with ReleaseDC, over their own lifetime.
 */
#include "winframe/gdi.h"

#include "winframe/app.h"
#include "winframe/wnd.h"

bool CGdiObject::Attach(HGDIOBJ object)
{
  // A null handle, as from a failed creation, returns false and keeps the current object.
  if (object == nullptr)
    return false;
  // Frees any object already held so that replacing it does not leak.
  DeleteObject();
  m_hObject = object;
  return true;
}


HGDIOBJ CGdiObject::Detach()
{
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}


bool CGdiObject::DeleteObject()
{
  if (m_hObject == nullptr)
    return false;
  ::DeleteObject(Detach());
  return true;
}


bool CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void * bits)
{
  return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}


bool CBitmap::CreateCompatibleBitmap(HDC dc, int width, int height)
{
  return Attach(::CreateCompatibleBitmap(dc, width, height));
}


bool CBitmap::LoadBitmap(UINT resourceId)
{
  return Attach(::LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId)));
}


bool CBitmap::GetBitmap(BITMAP * description) const
{
  return m_hObject != nullptr && ::GetObjectW(m_hObject, sizeof(BITMAP), description) != 0;
}


bool CFont::CreateFontIndirect(const LOGFONTW * font)
{
  return Attach(::CreateFontIndirectW(font));
}


CDC::~CDC()
{
  if (owned)
    DeleteDC();
}


bool CDC::Attach(HDC dc)
{
  if (dc == nullptr)
    return false;
  // Only an owned context is deleted here; one wrapped through the HDC constructor is left to its
  // owner.
  if (owned)
    DeleteDC();
  m_hDC = dc;
  owned = true;
  return true;
}


HDC CDC::Detach()
{
  HDC dc = m_hDC;
  m_hDC = nullptr;
  owned = false;
  return dc;
}


bool CDC::CreateCompatibleDC(CDC * other)
{
  // With no other context, the new one is compatible with the screen.
  return Attach(::CreateCompatibleDC(other != nullptr ? other->m_hDC : nullptr));
}


bool CDC::DeleteDC()
{
  if (m_hDC == nullptr)
    return false;
  return ::DeleteDC(Detach()) != FALSE;
}


CPoint CDC::SetWindowOrg(int x, int y)
{
  POINT previous{};
  ::SetWindowOrgEx(m_hDC, x, y, &previous);
  return CPoint(previous.x, previous.y);
}


bool CDC::BitBlt(int x, int y, int width, int height, CDC * source, int sourceX, int sourceY, DWORD rop)
{
  return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, sourceX, sourceY,
                  rop) != FALSE;
}


void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
  // ExtTextOut with an opaque rectangle fills without making a brush.
  const COLORREF previous = ::SetBkColor(m_hDC, colour);
  ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, previous);
}


bool CDC::Rectangle(LPCRECT rect)
{
  return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom) != FALSE;
}


int CDC::DrawText(const wchar_t * text, int length, LPRECT rect, UINT format)
{
  return ::DrawTextW(m_hDC, text, length, rect, format);
}


CPaintDC::CPaintDC(CWnd * window)
  : window(window->GetSafeHwnd())
{
  // The owned flag stays false, so the base destructor never deletes this context; EndPaint in the
  // destructor releases it instead.
  m_hDC = ::BeginPaint(this->window, &m_ps);
}


CPaintDC::~CPaintDC()
{
  ::EndPaint(window, &m_ps);
  m_hDC = nullptr;
}


CClientDC::CClientDC(CWnd * window)
  : window(window != nullptr ? window->GetSafeHwnd() : nullptr)
{
  // A null window gives the context of the whole screen.
  m_hDC = ::GetDC(this->window);
}


CClientDC::~CClientDC()
{
  ::ReleaseDC(window, m_hDC);
  m_hDC = nullptr;
}
