/*
 * Paints a header control entirely from skin data. Paint draws the skin's background across the
 * client area, then asks the control for each item's text, format, image and rectangle and hands
 * them to DrawItem. DrawItem lays the item's frame, icon and caption inside that rectangle.
 * Nothing is drawn when the skin data is not header data.
 */
#include "skin/ctrl/skin_header.h"

#include "skin/data/bar_data.h"
#include "skin/draw/skin_draw.h"

#include <algorithm>

CSkinHeader::CSkinHeader(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindHeader)
{
}

CHeaderSkinData * CSkinHeader::GetHeaderData() const
{
  return dynamic_cast<CHeaderSkinData *>(skinData);
}

// Content is placed by its width. With an image list that width is the icon plus a 6-pixel gap;
// otherwise it is the caption's extent in the control's font. Either way it is capped at the inset
// rectangle. Example: an inset width of 100, content of 40 and HDF_CENTER move the left edge right
// by 30; HDF_RIGHT puts the left edge at 60.
void CSkinHeader::DrawItem(HDC dc, const RECT & rect, const HDITEMW & item, HIMAGELIST images)
{
  CHeaderSkinData * data = GetHeaderData();
  if (data == nullptr)
    return;
  SkinDrawImageFrame(data->GetOwner(), dc, rect, data->item, GetSysColor(COLOR_BTNFACE), true, false);
  RECT text = { rect.left + data->background.margins.left, rect.top, rect.right - data->background.margins.right,
                rect.bottom };
  // The saved state is restored at the end, so the font, background mode and text colour set here
  // do not stay on the caller's DC.
  int saved = SaveDC(dc);
  if (HFONT font = GetFont())
    SelectObject(dc, font);
  const wchar_t * caption = item.pszText != nullptr ? item.pszText : L"";
  int iconWidth = 0, iconHeight = 0;
  int contentWidth = 0;
  if (images != nullptr) {
    ImageList_GetIconSize(images, &iconWidth, &iconHeight);
    contentWidth = iconWidth + 6;
  }
  else {
    SIZE extent = {};
    GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &extent);
    contentWidth = extent.cx;
  }
  contentWidth = std::min(contentWidth, int(text.right - text.left));
  if (item.fmt & HDF_CENTER)
    text.left += (text.right - text.left - contentWidth) / 2;
  else if (item.fmt & HDF_RIGHT)
    text.left = text.right - contentWidth;
  if (images != nullptr) {
    ImageList_Draw(images, item.iImage, dc, text.left, text.top, ILD_NORMAL);
    text.left += iconWidth + 6;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(data->itemStyle.red, data->itemStyle.green, data->itemStyle.blue));
  DrawTextW(dc, caption, -1, &text, DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  RestoreDC(dc, saved);
}

void CSkinHeader::Paint(HDC dc)
{
  CHeaderSkinData * data = GetHeaderData();
  if (data == nullptr)
    return;
  RECT client = {};
  GetClientRect(window, &client);
  SkinDrawImageFrame(data->GetOwner(), dc, client, data->background, GetSysColor(COLOR_BTNFACE), true, false);
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(window, HDM_GETIMAGELIST, 0, 0));
  auto count = int(SendMessageW(window, HDM_GETITEMCOUNT, 0, 0));
  for (int index = 0; index < count; ++index) {
    wchar_t text[100] = {};
    HDITEMW item = {};
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_BITMAP | HDI_IMAGE | HDI_ORDER | HDI_FILTER;
    item.pszText = text;
    item.cchTextMax = 100;
    RECT rect = {};
    if (!SendMessageW(window, HDM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item)) ||
        !SendMessageW(window, HDM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&rect)))
      continue;
    DrawItem(dc, rect, item, (item.fmt & HDF_IMAGE) ? images : nullptr);
  }
}
