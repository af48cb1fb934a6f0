/*
 * Caches one solid GDI brush and recreates it only when a different colour is asked for.
 */
#include "skin/ctrl/skin_color_brush.h"

CSkinColorBrush::~CSkinColorBrush()
{
  if (brush != nullptr)
    DeleteObject(brush);
}

HBRUSH CSkinColorBrush::Get(COLORREF wanted)
{
  if (brush != nullptr && color == wanted)
    return brush;
  if (brush != nullptr)
    DeleteObject(brush);
  brush = CreateSolidBrush(wanted);
  color = wanted;
  return brush;
}
