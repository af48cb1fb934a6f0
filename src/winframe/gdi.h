// Device contexts and drawing objects as owners of their handles: an object
// made or attached here releases its handle with itself unless it was
// detached first.
#pragma once

#include "winframe/geometry.h"

#include "pbase/core/platform.h"

class CWnd;

class CGdiObject
{
  public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject &) = delete;
    CGdiObject & operator=(const CGdiObject &) = delete;
    virtual ~CGdiObject() { DeleteObject(); }

    bool Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Releases the handle; false when there was none.
    bool DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    HGDIOBJ m_hObject = nullptr;
};

class CBitmap : public CGdiObject
{
  public:
    bool CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void * bits);
    bool CreateCompatibleBitmap(HDC dc, int width, int height);
    // A bitmap resource of the application's resource module.
    bool LoadBitmap(UINT resourceId);
    // Fills the description; false when there is no bitmap.
    bool GetBitmap(BITMAP * description) const;

    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CFont : public CGdiObject
{
  public:
    bool CreateFontIndirect(const LOGFONTW * font);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CDC
{
  public:
    CDC() = default;
    // Wraps a context that somebody else owns; Detach it before destruction.
    explicit CDC(HDC dc) : m_hDC(dc) { }
    CDC(const CDC &) = delete;
    CDC & operator=(const CDC &) = delete;
    // Deletes a context it made or was given with Attach.
    virtual ~CDC();

    bool Attach(HDC dc);
    HDC Detach();
    bool CreateCompatibleDC(CDC * other);
    bool DeleteDC();

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    bool IsPrinting() const { return false; }

    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    HGDIOBJ SelectObject(const CGdiObject * object) { return ::SelectObject(m_hDC, object->m_hObject); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(m_hDC, colour); }
    COLORREF SetBkColor(COLORREF colour) { return ::SetBkColor(m_hDC, colour); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    CPoint SetWindowOrg(int x, int y);
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    bool BitBlt(int x, int y, int width, int height, CDC * source, int sourceX, int sourceY, DWORD rop);
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    bool Rectangle(LPCRECT rect);
    int DrawText(const wchar_t * text, int length, LPRECT rect, UINT format);
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

    HDC m_hDC = nullptr;

  protected:
    // Whether the destructor deletes the context (false for wrapped ones).
    bool owned = false;
};

// The context of a paint message, between BeginPaint and EndPaint.
class CPaintDC : public CDC
{
  public:
    explicit CPaintDC(CWnd * window);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

  private:
    HWND window;
};

// A window's client-area context, between GetDC and ReleaseDC.
class CClientDC : public CDC
{
  public:
    explicit CClientDC(CWnd * window);
    ~CClientDC() override;

  private:
    HWND window;
};
