/*
 * Loads a bitmap or an icon's colour bitmap, builds a one-bit mask in which the pixels of the
 * transparent colour are 1, and blackens those same pixels in the picture itself. Load does this
 * through LoadPicture, which picks the source by kind; the three wrappers only fix the kind. Draw
 * then ANDs the mask onto the destination, clearing it under opaque pixels and keeping it under
 * see-through ones, and ORs the blackened picture over that, where black adds nothing. The mask
 * and the picture must match, so Load rebuilds both on every call.
 */
#include "gui/TransparentBitmap.h"

#include "winframe/app.h"

namespace {

// A 24-bit copy of a bitmap. An icon's colour bitmap may carry an alpha
// byte, which the conversion to the monochrome mask would count as part of
// the colour; the copy leaves only the colour.
HBITMAP WithoutAlpha(HBITMAP bitmap)
{
  // A failed query gives no copy; the description supplies the size of the 24-bit section.
  BITMAP description = {};
  if (GetObjectW(bitmap, sizeof description, &description) == 0)
    return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = description.bmWidth;
  info.bmiHeader.biHeight = description.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void * bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC source = CreateCompatibleDC(nullptr);
  HDC target = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HGDIOBJ oldTarget = SelectObject(target, copy);
  // BitBlt converts the source's pixels into the section's 24-bit format, which has no byte for
  // alpha.
  BitBlt(target, 0, 0, description.bmWidth, description.bmHeight, source, 0, 0, SRCCOPY);
  // A bitmap can be selected into only one DC at a time, so both are deselected before the DCs are
  // deleted and the copy can be selected again later.
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return copy;
}

// The colour bitmap of an icon, without alpha; the icon and its bitmaps
// are released.
HBITMAP ColourOfIcon(HANDLE icon)
{
  if (icon == nullptr)
    return nullptr;
  ICONINFO info = {};
  HBITMAP colour = nullptr;
  // GetIconInfo hands back new bitmaps that the caller owns; the mask is dropped because Load
  // builds its own from the colour.
  if (GetIconInfo(static_cast<HICON>(icon), &info)) {
    DeleteObject(info.hbmMask);
    colour = WithoutAlpha(info.hbmColor);
    DeleteObject(info.hbmColor);
  }
  // The icon was loaded for this call alone, so it is destroyed even when GetIconInfo fails.
  DestroyIcon(static_cast<HICON>(icon));
  return colour;
}

} // namespace

// Returns a bitmap the caller owns, or null for a missing file name, a failed load or an unknown
// kind.
HBITMAP CTransparentBitmap::LoadPicture(int kind, UINT resourceId, const wchar_t * fileName, int iconWidth,
                                        int iconHeight)
{
  switch (kind) {
    case BitmapFile:
      return fileName != nullptr
               ? static_cast<HBITMAP>(LoadImageW(nullptr, fileName, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
               : nullptr;
    case BitmapResource:
      return LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId));
    case IconFile:
      return fileName != nullptr
               ? ColourOfIcon(LoadImageW(nullptr, fileName, IMAGE_ICON, iconWidth, iconHeight, LR_LOADFROMFILE))
               : nullptr;
    case IconResource:
      return ColourOfIcon(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(resourceId), IMAGE_ICON, iconWidth,
                                     iconHeight, LR_DEFAULTCOLOR));
    default:
      return nullptr;
  }
}


bool CTransparentBitmap::Load(int kind, UINT resourceId, const wchar_t * fileName, COLORREF transparent, int x,
                              int y, int iconWidth, int iconHeight)
{
  // Marked empty first, so any failure below leaves the object reporting no picture.
  empty = true;
  picture.DeleteObject();
  HBITMAP loaded = LoadPicture(kind, resourceId, fileName, iconWidth, iconHeight);
  if (loaded == nullptr)
    return false;
  picture.Attach(loaded);
  BITMAP description = {};
  if (!picture.GetBitmap(&description))
    return false;

  mask.DeleteObject();
  // One plane of one bit per pixel makes a monochrome bitmap the size of the picture.
  mask.CreateBitmap(description.bmWidth, description.bmHeight, 1, 1, nullptr);
  width = description.bmWidth;
  height = description.bmHeight;

  CDC pictureDc;
  CDC maskDc;
  pictureDc.CreateCompatibleDC(nullptr);
  maskDc.CreateCompatibleDC(nullptr);
  HGDIOBJ oldPicture = pictureDc.SelectObject(&picture);
  HGDIOBJ oldMask = maskDc.SelectObject(&mask);

  // Example: transparent 0 with the point (0, 0) takes the top-left pixel's colour, so a picture
  // framed in one colour becomes see-through wherever that colour appears.
  if (transparent == 0)
    transparent = pictureDc.GetPixel(x, y);
  // Copying to a monochrome bitmap turns the background colour into 1s.
  COLORREF oldBackground = pictureDc.SetBkColor(transparent);
  maskDc.BitBlt(0, 0, width, height, &pictureDc, 0, 0, SRCCOPY);
  // From a monochrome source, 1s take the background colour (black) and 0s
  // the text colour (white): the see-through pixels go black.
  COLORREF oldText = pictureDc.SetTextColor(RGB(255, 255, 255));
  pictureDc.SetBkColor(RGB(0, 0, 0));
  // With white standing for 0s, the AND keeps opaque pixels, and the pixels marked 1 in the mask
  // end as black.
  pictureDc.BitBlt(0, 0, width, height, &maskDc, 0, 0, SRCAND);

  // The old colours and objects go back before the CDCs are destroyed, so Draw can select the
  // picture and the mask again.
  pictureDc.SetTextColor(oldText);
  pictureDc.SetBkColor(oldBackground);
  pictureDc.SelectObject(oldPicture);
  maskDc.SelectObject(oldMask);
  empty = false;
  return true;
}


bool CTransparentBitmap::LoadFromFile(const wchar_t * fileName, COLORREF transparent, int x, int y)
{
  return Load(BitmapFile, 0, fileName, transparent, x, y);
}


bool CTransparentBitmap::LoadFromResource(UINT resourceId, COLORREF transparent, int x, int y)
{
  return Load(BitmapResource, resourceId, nullptr, transparent, x, y);
}


bool CTransparentBitmap::LoadIconResource(UINT resourceId, int width, int height, COLORREF transparent, int x,
                                          int y)
{
  return Load(IconResource, resourceId, nullptr, transparent, x, y, width, height);
}


void CTransparentBitmap::Draw(CDC * destination, const CRect & rect, CPoint source)
{
  // With the destination's default colours, mask 1s become white and 0s black, so this AND keeps
  // the background where the picture is see-through and clears it under opaque pixels.
  CDC maskDc;
  maskDc.CreateCompatibleDC(destination);
  HGDIOBJ oldMask = maskDc.SelectObject(&mask);
  destination->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &maskDc, source.x, source.y, SRCAND);

  CDC pictureDc;
  pictureDc.CreateCompatibleDC(destination);
  HGDIOBJ oldPicture = pictureDc.SelectObject(&picture);
  // OR adds the picture's colours into the cleared area; its blackened see-through pixels leave
  // the background as it was.
  destination->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &pictureDc, source.x, source.y, SRCPAINT);

  pictureDc.SelectObject(oldPicture);
  maskDc.SelectObject(oldMask);
}
