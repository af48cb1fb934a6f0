#include "skin/html/html_drawer.h"

CPPHtmlDrawer::CPPHtmlDrawer()
{
  FillColorNames();
  baseFont.lfHeight = 12;
  baseFont.lfWeight = FW_NORMAL;
  baseFont.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(baseFont.lfFaceName, L"Verdana", LF_FACESIZE);
  ResetStyle(style);
  SetDefaultCssStyles();
}

CPPHtmlDrawer::~CPPHtmlDrawer()
{
  if (currentFont != nullptr)
    DeleteObject(currentFont);
}
