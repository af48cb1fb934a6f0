/*
 * Lays out a DLGTEMPLATE as a vector of 16-bit words. The constructor writes the header, caption
 * and font, and each Control call appends one item and raises the item count in the header. Get
 * points into the vector, so take it after the last Control call, because growing the vector moves
 * its data.
 */
#include "dialog_template.h"

DialogTemplate::DialogTemplate(DWORD style, short width, short height, const wchar_t * caption)
{
  // With DS_SETFONT, the dialog manager reads the point size and face name that end the header.
  Dword(style | DS_SETFONT);
  Dword(0);
  words.push_back(0); // control count, raised by Control
  words.push_back(0);
  words.push_back(0);
  words.push_back(static_cast<WORD>(width));
  words.push_back(static_cast<WORD>(height));
  words.push_back(0); // no menu
  words.push_back(0); // the dialog class
  Text(caption);
  words.push_back(8);
  Text(L"MS Shell Dlg");
}


DialogTemplate & DialogTemplate::Control(WORD id, const wchar_t * className, const wchar_t * text, DWORD style,
                                         short x, short y, short width, short height)
{
  // Each item must start on a DWORD boundary. The tests' "Login" header is 31 words long (8 for
  // styles, count and size, 2 for menu and class, 6 for the caption, 1 for the size, 13 for the
  // face), so one zero word is added before the first item.
  Align();
  Dword(style | WS_CHILD | WS_VISIBLE);
  Dword(0);
  words.push_back(static_cast<WORD>(x));
  words.push_back(static_cast<WORD>(y));
  words.push_back(static_cast<WORD>(width));
  words.push_back(static_cast<WORD>(height));
  words.push_back(id);
  Text(className);
  Text(text);
  words.push_back(0); // no creation data
  ++words[4];
  return *this;
}


void DialogTemplate::Dword(DWORD value)
{
  words.push_back(LOWORD(value));
  words.push_back(HIWORD(value));
}


void DialogTemplate::Text(const wchar_t * text)
{
  // Each wchar_t becomes one WORD. A null text writes only the terminating zero, the same as an
  // empty one.
  for (; text != nullptr && *text != L'\0'; ++text)
    words.push_back(static_cast<WORD>(*text));
  words.push_back(0);
}


void DialogTemplate::Align()
{
  if (words.size() % 2 != 0)
    words.push_back(0);
}
