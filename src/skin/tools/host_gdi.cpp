// The host-side tools read and write skins but never draw: they build no GDI
// resources, and system colours are the classic Windows defaults.
#include "skin/data/skin_gdi.h"

namespace {

const COLORREF classicColors[] = {
  0xC8D0D4, 0x808000, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
  0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
  0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF, 0xB5B5B5, 0x800000,
  0xF0CAA6, 0xC0C0C0, 0xFF6A00, 0xC8D0D4
};

} // namespace

COLORREF SkinSystemColor(int index)
{
  return index >= 0 && index < int(sizeof classicColors / sizeof classicColors[0]) ? classicColors[index] : 0;
}

HFONT SkinCreateFont(const SkinFont &)
{
  return nullptr;
}

HBRUSH SkinCreateSolidBrush(COLORREF)
{
  return nullptr;
}

HRGN SkinCreateKeyRegion(const _XIMAGE_NAMESPACE::CDibImage &, COLORREF)
{
  return nullptr;
}

void SkinDeleteGdiObject(void *)
{
}
