// What skin data needs of the system: the system colours that many defaults
// take, and the GDI resources built from loaded data. The engine implements
// them with GDI; the host-side tools, which never draw, build no resources.
#pragma once

#include "skin/data/skin_format.h"

namespace _XIMAGE_NAMESPACE { class CDibImage; }

// The colour of a system colour index (COLOR_BTNFACE, ...).
COLORREF SkinSystemColor(int index);

// A font from a skin font record; owned by the caller.
HFONT SkinCreateFont(const SkinFont & font);
HBRUSH SkinCreateSolidBrush(COLORREF color);
// The region of an image's pixels whose colour differs from the key colour.
HRGN SkinCreateKeyRegion(const _XIMAGE_NAMESPACE::CDibImage & image, COLORREF key);
// Deletes a font, brush or region made above; null is ignored.
void SkinDeleteGdiObject(void * handle);
