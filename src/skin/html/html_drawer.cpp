/*
 * Sets up the HTML drawer and runs its layout in two passes that must agree. The constructor loads
 * colour names, the hand cursor, a 12-pixel Verdana base font, shadow settings and the default
 * style sheet. A measuring pass, started by MeasureText, clears and refills the line, link and
 * table records. A drawing pass, reached through DrawText, reads those records back, so DrawText
 * measures first whenever its text differs from the last one measured. Both passes cut the text
 * into plain runs and table blocks and stack their sizes downward. Two helpers read string-table
 * resources.
 */
#include "skin/html/html_drawer.h"

#include <algorithm>

namespace {

const wchar_t kTableStart[] = L"<table";
// The character count of kTableStart, used to step past the tag name before SkipToTableEnd.
const size_t kTableStartLength = 6;

// The system's pointing hand (IDC_HAND), or the old help program's on systems
// without it; a copy the caller owns.
HCURSOR LoadHandCursor()
{
  // The copy is what the destructor destroys, so the shared system cursor itself is never
  // destroyed.
  if (HCURSOR hand = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)))
    return CopyCursor(hand);
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  // A return of zero means failure, and a value at or above MAX_PATH means the folder did not fit
  // the buffer.
  if (length == 0 || length >= MAX_PATH)
    return nullptr;
  const std::wstring help = std::wstring(folder, length) + L"\\winhlp32.exe";
  // Only its resources are wanted: none of its code runs.
  HMODULE module = LoadLibraryExW(help.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr)
    return nullptr;
  HCURSOR copy = nullptr;
  // The copy is made before FreeLibrary, because the loaded cursor comes from the module's
  // resources.
  if (HCURSOR hand = LoadCursorW(module, MAKEINTRESOURCEW(106)))
    copy = CopyCursor(hand);
  FreeLibrary(module);
  return copy;
}

} // namespace

CPPHtmlDrawer::CPPHtmlDrawer()
{
  FillColorNames();
  handCursor = LoadHandCursor();
  baseFont.lfHeight = 12;
  baseFont.lfWeight = FW_NORMAL;
  baseFont.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(baseFont.lfFaceName, L"Verdana", LF_FACESIZE);
  ResetStyle(style);
  SetImageShadow(4, 4, 50, true, 7, 7);
  SetDefaultCssStyles();
}

CPPHtmlDrawer::~CPPHtmlDrawer()
{
  if (handCursor != nullptr)
    DestroyCursor(handCursor);
  if (imageList != nullptr)
    ImageList_Destroy(imageList);
  if (currentFont != nullptr)
    DeleteObject(currentFont);
}

void CPPHtmlDrawer::SetImageList(HIMAGELIST list)
{
  // Passing the list already held does not destroy it, because it is kept again.
  if (imageList != nullptr && imageList != list)
    ImageList_Destroy(imageList);
  imageList = list;
  // Reset first, so a null list leaves both sizes at zero.
  imageListWidth = 0;
  imageListHeight = 0;
  if (list != nullptr)
    ImageList_GetIconSize(list, &imageListWidth, &imageListHeight);
}

void CPPHtmlDrawer::SetImageShadow(int offsetX, int offsetY, int darkenPercent, bool gradient,
                                   int depthX, int depthY)
{
  shadowOffsetX = offsetX;
  shadowOffsetY = offsetY;
  shadowDarken = std::min(darkenPercent, 100);
  shadowGradient = gradient;
  shadowDepthX = depthX;
  shadowDepthY = depthY;
  // MulDiv rounds, so the default 50 percent gives 255 * 50 / 100 = 127.5, rounded to 128.
  const BYTE grey = static_cast<BYTE>(MulDiv(255, 100 - shadowDarken, 100));
  shadowColor = RGB(grey, grey, grey);
}

SIZE CPPHtmlDrawer::MeasureText(HDC dc, const std::wstring & text)
{
  SIZE size = DrawHtml(dc, text, RECT{ 0, 0, 0, 0 }, true);
  measuredText = text;
  measured = true;
  // This adds to the pixel DrawHtml already adds, so content of 100 by 20 returns 102 by 22.
  ++size.cx;
  ++size.cy;
  return size;
}

SIZE CPPHtmlDrawer::DrawText(HDC dc, const std::wstring & text, RECT rect)
{
  // Drawing places everything from the records of the last measurement.
  if (!measured || text != measuredText)
    MeasureText(dc, text);
  // Removes the extra pixel that MeasureText added on each side.
  --rect.right;
  --rect.bottom;
  return DrawHtml(dc, text, rect, false);
}

SIZE CPPHtmlDrawer::DrawHtml(HDC dc, const std::wstring & text, RECT rect, bool measuring)
{
  // Records are cleared only when measuring, so the drawing pass still has them to read.
  if (measuring) {
    linkAreas.clear();
    tableGrids.clear();
    lineRecords.clear();
    tableSizes.clear();
  }
  // Counters restart in both passes, so drawing indexes the same records measuring wrote.
  lineNumber = 0;
  tableRowIndex = 0;
  tableNumber = -1;
  linkCounter = -1;
  styleStack.clear();
  ResetStyle(style);
  ApplyNamedStyle(dc, L"body", style);

  // Drops any font left selected from an earlier call before a new one is created.
  RestoreFont(dc);
  currentFont = CreateFontIndirectW(&baseFont);
  if (currentFont != nullptr)
    savedFont = static_cast<HFONT>(SelectObject(dc, currentFont));
  savedBkMode = SetBkMode(dc, style.backgroundMode);
  savedTextColor = SetTextColor(dc, style.textColor);
  savedBkColor = SetBkColor(dc, style.backgroundColor);
  GetTextMetricsW(dc, &textMetrics);

  SIZE total = { 0, 0 };
  // Widths take the widest part and heights add up. When drawing, the rectangle's top moves down
  // so the next part starts below the last one.
  const auto add = [&](SIZE part) {
    total.cx = std::max(total.cx, part.cx);
    total.cy += part.cy;
    if (!measuring)
      rect.top += part.cy;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    // For "ab<table…>…cd", the run "ab" is done first, then the table from its tag to the point
    // SkipToTableEnd moves end to, then the text after it.
    size_t table = text.find(kTableStart, pos);
    const size_t runEnd = table == std::wstring::npos ? text.size() : table;
    if (runEnd > pos)
      add(DrawHtmlString(dc, text.substr(pos, runEnd - pos), rect, measuring));
    if (table == std::wstring::npos)
      break;
    size_t end = table + kTableStartLength;
    SkipToTableEnd(text, end);
    add(DrawHtmlTable(dc, text.substr(table, end - table), rect, measuring));
    pos = end;
  }

  SetBkMode(dc, savedBkMode);
  SetBkColor(dc, savedBkColor);
  SetTextColor(dc, savedTextColor);
  RestoreFont(dc);
  styleStack.clear();
  return SIZE{ total.cx + 1, total.cy + 1 };
}

std::wstring CPPHtmlDrawer::LoadResourceString(UINT id) const
{
  if (id == 0)
    return std::wstring();
  // Strings sit in blocks of sixteen, so id 35 is in block 35 / 16 + 1 = 3.
  HRSRC block = FindResourceW(resourceModule, MAKEINTRESOURCEW(id / 16 + 1), MAKEINTRESOURCEW(6));
  const DWORD bytes = block != nullptr ? SizeofResource(resourceModule, block) : 0;
  // An empty string is returned both when the block is missing and when it has no size.
  if (bytes == 0)
    return std::wstring();
  std::wstring buffer(bytes, L'\0');
  const int length = LoadStringW(resourceModule, id, &buffer[0], static_cast<int>(bytes));
  buffer.resize(static_cast<size_t>(std::max(length, 0)));
  return buffer;
}

std::wstring CPPHtmlDrawer::GetResourceStringLine(UINT id, size_t index) const
{
  const std::wstring text = LoadResourceString(id);
  size_t start = 0;
  // For "a\nb\nc" and index 1, start moves past the first line feed to 2, and end is the next one
  // at 3, giving "b". Index 3 runs out of line feeds and returns empty.
  for (size_t piece = 0; piece < index; ++piece) {
    start = text.find(L'\n', start);
    if (start == std::wstring::npos)
      return std::wstring();
    ++start;
  }
  const size_t end = text.find(L'\n', start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}
