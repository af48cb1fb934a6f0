/*
 * Paints a skinned rebar. The client area gets the skin's background frame first. Each band the
 * control reports then gets the band frame and, when it has text, its label in the skin's band
 * colour. Band count, rectangles and text all come from the control through its own rebar
 * messages, so the control keeps the layout.
 */
#include "skin/ctrl/skin_rebar.h"

#include "skin/data/bar_data.h"
#include "skin/draw/screen_geometry.h"
#include "skin/draw/skin_draw.h"

CSkinRebar::CSkinRebar(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindRebar)
{
}

void CSkinRebar::Paint(HDC dc)
{
  auto * data = dynamic_cast<CRebarSkinData *>(skinData);
  if (data == nullptr)
    return;
  CSkinDataMan * skin = data->GetOwner();
  bool mirror = SkinIsRtlWindow(window) != 0;
  COLORREF buttonFace = GetSysColor(COLOR_BTNFACE);
  RECT client = {};
  GetClientRect(window, &client);
  SkinDrawImageFrame(skin, dc, client, data->background, buttonFace, true, mirror);
  int saved = SaveDC(dc);
  if (HFONT font = GetFont())
    SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(data->bandStyle.red, data->bandStyle.green, data->bandStyle.blue));
  const RECT & margins = data->band.margins;
  auto count = int(SendMessageW(window, RB_GETBANDCOUNT, 0, 0));
  for (int index = 0; index < count; ++index) {
    RECT band = {};
    // A band whose rectangle the control does not return is skipped: it gets no frame and no
    // label.
    if (!SendMessageW(window, RB_GETRECT, WPARAM(index), reinterpret_cast<LPARAM>(&band)))
      continue;
    wchar_t text[200] = {};
    REBARBANDINFOW info = {};
    info.cbSize = REBARBANDINFOW_V3_SIZE;
    info.fMask = RBBIM_STYLE | RBBIM_COLORS | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID |
                 RBBIM_HEADERSIZE;
    info.lpText = text;
    info.cch = 200;
    SendMessageW(window, RB_GETBANDINFOW, WPARAM(index), reinterpret_cast<LPARAM>(&info));
    // The last slot is set to a terminator, so a label that fills the buffer is cut to 199
    // characters.
    text[199] = L'\0';
    SkinDrawImageFrame(skin, dc, band, data->band, buttonFace, true, mirror);
    if (text[0] == L'\0')
      continue;
    // The text sits inside the band's left, top and bottom margins, and DT_VCENTER centres it
    // within that height.
    RECT textRect = { band.left + margins.left, band.top + margins.top, band.right, band.bottom - margins.bottom };
    DrawTextW(dc, text, -1, &textRect, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
  }
  RestoreDC(dc, saved);
}
