// A drawer of a small HTML-like markup styled by a CSS-like style sheet:
// the text of the skinned tooltips. It measures and draws into a caller's
// device context and has no window of its own.
#pragma once

#include "pbase/core/platform.h"

#include <map>
#include <string>
#include <vector>

// The style that applies to a piece of text.
struct HtmlStyle
{
  std::wstring name;  // the canonical name of the tag that opened it
  int fontHeight;
  int fontWeight;
  int italic;
  int underline;
  int strikeOut;
  int overline;
  std::wstring faceName;
  COLORREF textColor;
  COLORREF backgroundColor;
  COLORREF borderLightColor;
  COLORREF borderDarkColor;
  COLORREF backgroundMiddleColor;
  COLORREF backgroundEndColor;
  int backgroundMode;    // TRANSPARENT or OPAQUE
  int backgroundEffect;  // -1 none, else a background effect of the draw manager
  std::wstring backgroundImage;
  int textAlign;      // 0 left, 1 centre, 2 right
  int verticalAlign;  // 0 top, 1 middle, 2 bottom, 3 baseline
  int borderStyle;    // a pen style of the draw manager
  int borderWidth;
  int textTransform;  // 0 none, 1 upper case, 2 lower case, 3 capitalised words
  int marginLeft;
  int marginRight;
  int marginTop;
  int marginBottom;
  int paddingLeft;
  int paddingRight;
  int paddingTop;
  int paddingBottom;
  int linkKind;  // 0 none, 1 "href", 2 "msg"
  std::wstring linkTarget;
};

class CPPHtmlDrawer
{
  public:
    CPPHtmlDrawer();
    virtual ~CPPHtmlDrawer();

    CPPHtmlDrawer(const CPPHtmlDrawer &) = delete;
    CPPHtmlDrawer & operator=(const CPPHtmlDrawer &) = delete;

    // Style sheets: every call replaces all styles; null sets the default.
    void SetCssStyles(const wchar_t * text);
    void SetDefaultCssStyles();
    const std::wstring & GetCssStyles() const { return cssText; }
    void AddStyle(const std::wstring & name, const std::wstring & declarations);
    // The declarations of the style, or null.
    const std::wstring * FindStyle(const std::wstring & name) const;
    void ApplyNamedStyle(HDC dc, const std::wstring & name, HtmlStyle & style);
    void ParseStyleDeclarations(HDC dc, const std::wstring & declarations, HtmlStyle & style);
    void ResetStyle(HtmlStyle & style) const;
    void SetColorName(const std::wstring & name, COLORREF color);

    // Tags name the current style, then push it when opening or restore it
    // when closing; closing restores only when the top has the same name.
    bool StoreRestoreStyle(bool closing);
    HtmlStyle & CurrentStyle() { return style; }

    // Selects a font made from the current style, and its colours; the font
    // it replaces is kept to be selected back.
    void SelectStyleFont(HDC dc);
    // Selects back what SelectStyleFont replaced and deletes the drawer's font.
    void RestoreFont(HDC dc);

    // Value parsers: each returns the new value, or the current one for a
    // value it does not accept.
    int GetLength(HDC dc, const std::wstring & value, int current, bool fontSize) const;
    COLORREF GetColor(const std::wstring & value, COLORREF current) const;
    static int GetFontStyle(const std::wstring & value, int current);
    static int GetFontWeight(const std::wstring & value, int current);
    static int GetTextAlign(const std::wstring & value, int current);
    static int GetVerticalAlign(const std::wstring & value, int current);
    static int GetTextTransform(const std::wstring & value, int current);
    static int GetBorderStyle(const std::wstring & value, int current);
    int GetBorderWidth(HDC dc, const std::wstring & value, int current) const;
    static void GetTextDecoration(const std::wstring & value, HtmlStyle & style);
    static bool IsPercent(const std::wstring & value);

    // Scanners shared by the parsers: each moves the position, never past
    // the end of the text.
    static bool FindTokenStart(const std::wstring & text, size_t & pos, bool operators);
    static wchar_t FindFirstOf(const std::wstring & text, size_t & pos, const wchar_t * set);
    static wchar_t SkipCharsIn(const std::wstring & text, size_t & pos, const wchar_t * set);
    static bool SkipSpacesTo(const std::wstring & text, size_t & pos, wchar_t key);
    static std::wstring GetValueAfter(const std::wstring & text, size_t & pos, wchar_t key,
                                      const wchar_t * terminators);

    const LOGFONTW & BaseFont() const { return baseFont; }
    const TEXTMETRICW & TextMetrics() const { return textMetrics; }

  private:
    void FillColorNames();

    HtmlStyle style;
    // The font of the device context before the drawer selected its own.
    HFONT savedFont = nullptr;
    TEXTMETRICW textMetrics = {};
    LOGFONTW baseFont = {};
    HFONT currentFont = nullptr;
    std::wstring cssText;
    std::vector<HtmlStyle> styleStack;
    std::map<std::wstring, COLORREF> colorNames;
    std::map<std::wstring, std::wstring> styles;
};
