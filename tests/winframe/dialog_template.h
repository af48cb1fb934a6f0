// Dialog templates built in memory, so that the tests need no resource
// compiler.
#pragma once

#include <vector>

#include <windows.h>

class DialogTemplate
{
  public:
    // A dialog in "MS Shell Dlg" 8.
    DialogTemplate(DWORD style, short width, short height, const wchar_t * caption);

    // className: a system class name ("BUTTON", "EDIT", "STATIC", ...).
    DialogTemplate & Control(WORD id, const wchar_t * className, const wchar_t * text, DWORD style, short x,
                             short y, short width, short height);

    const DLGTEMPLATE * Get() const { return reinterpret_cast<const DLGTEMPLATE *>(words.data()); }

  private:
    void Dword(DWORD value);
    void Text(const wchar_t * text);
    void Align();

    std::vector<WORD> words;
};
