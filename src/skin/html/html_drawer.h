// A drawer of a small HTML-like markup styled by a CSS-like style sheet:
// the text of the skinned tooltips. It measures and draws into a caller's
// device context and has no window of its own.
#pragma once

#include "pbase/core/platform.h"
#include "skin/html/draw_manager.h"

#include <commctrl.h>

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

// One laid-out line: measuring writes it, drawing reads it back.
struct HtmlLine
{
  int width;       // pixels of the fixed-width items
  int height;      // the largest ascent while measuring, then ascent + descent
  int descent;
  int percentage;  // sum of the percentage widths of the rules on the line
  int alignment;   // 0 left, 1 centre, 2 right
};

// Where a piece of a link was drawn.
struct HtmlLinkArea
{
  RECT rect;
  int kind;  // 1 "href", 2 "msg"
  int number;
  std::wstring target;
};

// One place of a table grid.
struct HtmlCell
{
  int columnSpan;  // -1 for a place covered by another cell
  int rowSpan;     // -1 for a covered place
  int contentWidth;
  int contentHeight;
  int outerWidth;
  int outerHeight;
};

// The parameters of one image tag.
struct HtmlImage
{
  int index;
  int resourceId;
  int moduleResourceId;
  int handle;
  int cellWidth;
  int cellHeight;
  int width;
  int height;
  DWORD effects;
  DWORD hotEffects;
  bool useMask;
  bool widthPercent;
  bool heightPercent;
  COLORREF maskColor;
  std::wstring file;
  std::wstring moduleName;
};

class CPPHtmlDrawer
{
  public:
    CPPHtmlDrawer();
    virtual ~CPPHtmlDrawer();

    CPPHtmlDrawer(const CPPHtmlDrawer &) = delete;
    CPPHtmlDrawer & operator=(const CPPHtmlDrawer &) = delete;

    // The size of the text plus one pixel each way; records the line and
    // table layout that drawing reads back.
    SIZE MeasureText(HDC dc, const std::wstring & text);
    // Draws the text into the rectangle less its right and bottom pixel; a
    // text other than the last one measured is measured first.
    SIZE DrawText(HDC dc, const std::wstring & text, RECT rect);
    SIZE DrawHtml(HDC dc, const std::wstring & text, RECT rect, bool measuring);

    // Piece `index` of the string resource cut at line feeds, or empty.
    std::wstring GetResourceStringLine(UINT id, size_t index) const;
    std::wstring LoadResourceString(UINT id) const;
    // The module of image and string resources; not freed by the drawer.
    void SetResourceModule(HMODULE module) { resourceModule = module; }
    // The icons that "ilst" tags without a picture of their own show; the
    // drawer takes the list over and destroys it (and one set before).
    void SetImageList(HIMAGELIST list);
    // The pointing hand over links: the drawer's own cursor, destroyed with it.
    HCURSOR GetHandCursor() const { return handCursor; }

    void SetImageShadow(int offsetX, int offsetY, int darkenPercent, bool gradient, int depthX,
                        int depthY);

    // Text runs: the plain text from the position to the next tag, and the
    // tag that ends it (empty at the end of the text).
    static std::wstring GetNextTextRun(const std::wstring & text, std::wstring & tag, size_t & pos);
    static std::wstring GetTagName(const std::wstring & tag, size_t & pos);
    static std::wstring GetNextAttributeName(const std::wstring & tag, size_t & pos);
    SIZE DrawHtmlString(HDC dc, const std::wstring & text, const RECT & rect, bool measuring);
    const std::vector<HtmlLine> & LineRecords() const { return lineRecords; }
    const std::vector<HtmlLinkArea> & LinkAreas() const { return linkAreas; }

    // Images.
    void ParseImageAttributes(HDC dc, const std::wstring & tag, size_t pos, HtmlImage & image) const;
    DWORD GetImageStyleFlags(const std::wstring & value) const;
    static bool HasShadow(const HtmlImage & image);

    // Tables.
    SIZE DrawHtmlTable(HDC dc, const std::wstring & table, const RECT & rect, bool measuring);
    static void SkipToTableEnd(const std::wstring & text, size_t & pos);
    void GetTableSize(HDC dc, const std::wstring & table, int & columns, int & rows) const;
    // Reads the attributes into the style and returns the spans.
    SIZE ParseCellAttributes(HDC dc, const std::wstring & tag, HtmlStyle & record) const;
    int GetTableWidth(HDC dc, const std::wstring & tag, int available, int natural,
                      bool measuring) const;
    int GetBackgroundEffect(HDC dc, const std::wstring & value, int current) const;
    void DrawTableBackground(HDC dc, int left, int top, int width, int height,
                             const std::wstring & value) const;
    static bool FindTag(const std::wstring & text, const wchar_t * name, size_t & pos);
    const std::vector<std::vector<HtmlCell>> & TableGrids() const { return tableGrids; }
    const std::vector<std::vector<int>> & TableSizes() const { return tableSizes; }

    static std::wstring Lower(std::wstring text);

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

    // Text runs and their lines.
    void ShowText(HDC dc, std::wstring text, bool measuring, bool styled);
    void InterpretTag(HDC dc, const std::wstring & name, const std::wstring & tag, size_t pos,
                      bool closing, bool measuring);
    // Names the style, then pushes it or pops it; true when it was done.
    bool OpenStyle(const wchar_t * name, bool closing);
    void ApplyFontAttributes(HDC dc, const std::wstring & tag, size_t pos);
    void ApplyStyleLetters(const std::wstring & value);
    void ShowRule(HDC dc, const std::wstring & tag, size_t pos, bool measuring);
    void ShowResourceString(HDC dc, const std::wstring & tag, size_t pos, bool measuring);
    void OpenLink(HDC dc, const std::wstring & tag, size_t pos);
    void BeginLine(bool measuring);
    void NewLine(int count, bool measuring);
    void GetLineStartX();
    POINT AlignTextVertically(int textHeight, bool measuring);
    POINT AlignImageVertically(int imageHeight, bool measuring);
    void AdvanceTab(int count);
    void AddLinkArea(const RECT & rect);
    SIZE GetTextExtent(HDC dc, const std::wstring & text) const;

    // Images.
    void ShowBitmap(HDC dc, const std::wstring & tag, size_t pos, bool measuring);
    void ShowIcon(HDC dc, const std::wstring & tag, size_t pos, bool measuring);
    void ShowImageListCell(HDC dc, const std::wstring & tag, size_t pos, bool measuring);
    void ShowImageListIcon(const HtmlImage & image, HDC dc, bool measuring);
    // Takes the place of a picture of w by h on the line; the position to
    // draw it at, or false when there is nothing to draw.
    bool PlaceImage(const HtmlImage & image, int w, int h, bool measuring, POINT & at,
                    DWORD & effects);
    // The bitmap of the tag, and whether the drawer owns it.
    HBITMAP GetTagBitmap(const HtmlImage & image, bool & owned) const;
    HBITMAP LoadBitmapResource(int id) const;
    HBITMAP LoadBitmapFile(const std::wstring & path) const;

    // Tables.
    void LayOutCellContent(HDC dc, const std::wstring & table, size_t & pos, RECT & cell,
                           bool measuring, bool shown, SIZE & content);

    HtmlStyle style;
    HtmlLine line = {};
    CPPDrawManager drawManager;
    HIMAGELIST imageList = nullptr;
    int imageListWidth = 0;
    int imageListHeight = 0;
    HMODULE resourceModule = nullptr;
    HCURSOR handCursor = nullptr;
    int savedBkMode = 0;
    COLORREF savedTextColor = 0;
    COLORREF savedBkColor = 0;
    int resultWidth = 0;
    int resultHeight = 0;
    int lineNumber = 0;
    int tableRowIndex = 0;
    int tableNumber = -1;
    RECT runRect = {};
    // The link drawn as hovered; no link of this system is.
    int hotLinkNumber = -2;
    int linkCounter = -1;
    // The pen of the text run being laid out.
    int penX = 0;
    int penY = 0;
    bool shadowGradient = true;
    int shadowOffsetX = 4;
    int shadowOffsetY = 4;
    int shadowDepthX = 7;
    int shadowDepthY = 7;
    int shadowDarken = 50;
    COLORREF shadowColor = RGB(128, 128, 128);
    // The text the records describe, and whether there was one.
    std::wstring measuredText;
    bool measured = false;
    std::vector<HtmlLine> lineRecords;
    std::vector<HtmlLinkArea> linkAreas;
    std::vector<std::vector<HtmlCell>> tableGrids;
    std::vector<std::vector<int>> tableSizes;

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
