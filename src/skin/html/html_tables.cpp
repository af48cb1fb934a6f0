// Tables: a grid of cells measured first, then placed and painted from the
// column widths and row heights the measurement kept.
#include "skin/html/html_drawer.h"

#include <algorithm>
#include <numeric>

namespace {

// Counts beyond this are malformed markup: they are cut so that a grid of
// them cannot exhaust memory.
const int kMaxTableCount = 256;

const wchar_t kTableEnd[] = L"/table";

int Sum(const std::vector<int> & values, int first, int count)
{
  return std::accumulate(values.begin() + first, values.begin() + first + count, 0);
}

int Width(const RECT & rect)
{
  return rect.right - rect.left;
}

// The border's thickness on each side: the double style takes three widths.
int BorderExtra(const HtmlStyle & style)
{
  return style.borderStyle == CPPDrawManager::PenDouble ? 3 * style.borderWidth
                                                        : style.borderWidth;
}

} // namespace

bool CPPHtmlDrawer::FindTag(const std::wstring & text, const wchar_t * name, size_t & pos)
{
  const size_t found = text.find(L"<" + std::wstring(name), pos);
  pos = found == std::wstring::npos ? text.size() : found;
  return found != std::wstring::npos;
}

// Skips forward to the "/table" tag that closes a table already entered, which is why depth starts
// at 1. Each nested "table" tag raises the depth and each "/table" lowers it, so only the matching
// close returns. On return, pos is just past that closing tag. If none matches, pos ends at the
// end of the text.
void CPPHtmlDrawer::SkipToTableEnd(const std::wstring & text, size_t & pos)
{
  int depth = 1;
  std::wstring tag;
  GetNextTextRun(text, tag, pos);
  while (pos < text.size()) {
    GetNextTextRun(text, tag, pos);
    size_t at = 0;
    const std::wstring name = GetTagName(tag, at);
    if (name == L"table")
      ++depth;
    else if (name == kTableEnd && --depth == 0)
      return;
  }
}

// Counts a row for each "tr" and adds each "td" to the row's cell count, weighted by its colspan.
// The widest row, taken at each "/tr", gives the column count. Nested tables are skipped whole, so
// their cells never count. Both results are capped at kMaxTableCount.
void CPPHtmlDrawer::GetTableSize(HDC dc, const std::wstring & table, int & columns,
                                 int & rows) const
{
  columns = 0;
  rows = 0;
  int cells = 0;
  size_t pos = 0;
  std::wstring tag;
  GetNextTextRun(table, tag, pos);
  while (pos < table.size()) {
    GetNextTextRun(table, tag, pos);
    size_t at = 0;
    const std::wstring name = GetTagName(tag, at);
    if (name == L"tr") {
      ++rows;
      cells = 0;
    } else if (name == L"td") {
      int span = 1;
      for (std::wstring attribute; !(attribute = GetNextAttributeName(tag, at)).empty();) {
        const std::wstring value = GetValueAfter(tag, at, L'=', L" ");
        if (attribute == L"colspan")
          span = GetLength(dc, value, 0, false);
      }
      // Each span is capped before it is added, so one huge colspan cannot overflow the count. For
      // example, colspan=1000 adds 256.
      cells += std::min(span, kMaxTableCount);
    } else if (name == L"/tr") {
      columns = std::max(columns, cells);
    } else if (name == L"table") {
      SkipToTableEnd(table, pos);
    } else if (name == kTableEnd) {
      break;
    }
  }
  columns = std::min(columns, kMaxTableCount);
  rows = std::min(rows, kMaxTableCount);
}

// An empty value keeps the current effect, and "transparent" gives -1, which the painters treat as
// no background. The seven names map to their index 0 to 6, with "solid" as 0. Any other value is
// read as a number.
int CPPHtmlDrawer::GetBackgroundEffect(HDC dc, const std::wstring & value, int current) const
{
  static const wchar_t * const kEffects[] = { L"solid",      L"hgradient",  L"vgradient",
                                              L"hcgradient", L"vcgradient", L"3hgradient",
                                              L"3vgradient" };
  if (value.empty())
    return current;
  if (value == L"transparent")
    return -1;
  // The 7 is the number of entries in kEffects.
  for (int effect = 0; effect < 7; ++effect)
    if (value == kEffects[effect])
      return effect;
  return GetLength(dc, value, current, false);
}

// Applies a tag's attributes to record in place, so a row or cell inherits whatever the table or
// row already set. Only the spans are returned, each defaulting to 1.
SIZE CPPHtmlDrawer::ParseCellAttributes(HDC dc, const std::wstring & tag, HtmlStyle & record) const
{
  SIZE spans = { 1, 1 };
  size_t pos = 0;
  GetTagName(tag, pos);
  for (std::wstring attribute; !(attribute = GetNextAttributeName(tag, pos)).empty();) {
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    const auto length = [&](int & field) { field = GetLength(dc, value, field, false); };
    if (attribute == L"rowspan") {
      spans.cy = GetLength(dc, value, spans.cy, false);
    } else if (attribute == L"colspan") {
      spans.cx = GetLength(dc, value, spans.cx, false);
    } else if (attribute == L"border") {
      length(record.borderWidth);
      // A zero border also drops the style, so no frame is drawn. A nonzero width on a style-less
      // record switches to solid, so the width shows.
      if (record.borderWidth == 0)
        record.borderStyle = CPPDrawManager::PenNone;
      else if (record.borderStyle == CPPDrawManager::PenNone)
        record.borderStyle = CPPDrawManager::PenSolid;
    } else if (attribute == L"borderstyle") {
      record.borderStyle = GetBorderStyle(value, record.borderStyle);
    } else if (attribute == L"bordercolor") {
      record.borderLightColor = record.borderDarkColor = GetColor(value, record.borderLightColor);
    } else if (attribute == L"bordercolorlight") {
      record.borderLightColor = GetColor(value, record.borderLightColor);
    } else if (attribute == L"bordercolordark") {
      record.borderDarkColor = GetColor(value, record.borderDarkColor);
    } else if (attribute == L"bgcolor") {
      record.backgroundColor = GetColor(value, record.backgroundColor);
      // A colour alone makes the background paint. An effect of -1 (transparent) is raised to 0,
      // the solid fill.
      record.backgroundEffect = std::max(record.backgroundEffect, 0);
    } else if (attribute == L"bgmidcolor") {
      record.backgroundMiddleColor = GetColor(value, record.backgroundMiddleColor);
    } else if (attribute == L"bgendcolor") {
      record.backgroundEndColor = GetColor(value, record.backgroundEndColor);
    } else if (attribute == L"bgeffect") {
      record.backgroundEffect = GetBackgroundEffect(dc, value, record.backgroundEffect);
    } else if (attribute == L"align") {
      record.textAlign = GetTextAlign(value, record.textAlign);
    } else if (attribute == L"valign") {
      record.verticalAlign = GetVerticalAlign(value, record.verticalAlign);
    } else if (attribute == L"cellpadding") {
      // The cellpadding attribute sets the four margin fields, while cellspacing below sets the
      // padding fields. The drawing code insets by padding first, then by margin.
      const int margin = GetLength(dc, value, record.marginLeft, false);
      record.marginLeft = record.marginRight = record.marginTop = record.marginBottom = margin;
    } else if (attribute == L"cellspacing") {
      const int padding = GetLength(dc, value, record.paddingLeft, false);
      record.paddingLeft = record.paddingRight = record.paddingTop = record.paddingBottom = padding;
    } else if (attribute == L"background") {
      record.backgroundImage = value;
    }
  }
  return spans;
}

// Only the first width attribute counts. The result is never below natural, so a table never gets
// narrower than its content. While drawing, for example, width=50% with 400 available and natural
// 150 gives 200.
int CPPHtmlDrawer::GetTableWidth(HDC dc, const std::wstring & tag, int available, int natural,
                                 bool measuring) const
{
  size_t pos = 0;
  GetTagName(tag, pos);
  int width = available;
  for (std::wstring attribute; !(attribute = GetNextAttributeName(tag, pos)).empty();) {
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    if (Lower(attribute) != L"width")
      continue;
    if (IsPercent(value)) {
      const int percent = static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
      if (measuring)
        width = percent > 100 ? MulDiv(natural, percent, 100) : MulDiv(natural, 100, percent);
      else
        width = percent > 99 ? available : MulDiv(available, percent, 100);
    } else {
      width = GetLength(dc, value, available, false);
    }
    break;
  }
  return std::max(width, natural);
}

// The value has the form key:source, where the idres key takes a resource number and the file key
// takes a path. Values of five characters or fewer are ignored. The bitmap is tiled over the area
// and then deleted.
void CPPHtmlDrawer::DrawTableBackground(HDC dc, int left, int top, int width, int height,
                                        const std::wstring & value) const
{
  if (value.size() <= 5)
    return;
  size_t pos = 0;
  if (!FindTokenStart(value, pos, false))
    return;
  const size_t start = pos;
  FindFirstOf(value, pos, L" :");
  const std::wstring key = value.substr(start, pos - start);
  const std::wstring source = GetValueAfter(value, pos, L':', L";");
  HBITMAP bitmap = nullptr;
  if (key == L"idres")
    bitmap = LoadBitmapResource(GetLength(dc, source, 0, false));
  else if (key == L"file")
    bitmap = LoadBitmapFile(source);
  if (bitmap == nullptr)
    return;
  const SIZE size = drawManager.MeasureBitmap(bitmap);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  drawManager.RepeatBlit(dc, left, top, width, height, memory, 0, 0, size.cx, size.cy);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

// Lays out a cell's content, alternating runs of text and nested tables until "/td". Each piece
// starts below the previous one because cell.top moves down by its height. When measuring, content
// keeps the widest piece and the sum of the heights. When shown is false, the pieces are only
// stepped over.
void CPPHtmlDrawer::LayOutCellContent(HDC dc, const std::wstring & table, size_t & pos, RECT & cell,
                                      bool measuring, bool shown, SIZE & content)
{
  for (;;) {
    size_t end = pos;
    size_t nested = pos;
    FindTag(table, L"/td", end);
    FindTag(table, L"table", nested);
    const size_t nearer = std::min(end, nested);
    SIZE piece = { 0, 0 };
    // Text comes before the nearer tag, so it is drawn up to that tag.
    if (nearer > pos) {
      if (shown)
        piece = DrawHtmlString(dc, table.substr(pos, nearer - pos), cell, measuring);
      pos = nearer;
    } else if (nested < end) {
      // The 6 is the length of "<table", so the nested table's own tag is not counted again as an
      // opening.
      size_t after = nested + 6;
      SkipToTableEnd(table, after);
      if (shown)
        piece = DrawHtmlTable(dc, table.substr(nested, after - nested), cell, measuring);
      pos = after;
    } else {
      // pos is left on the '>' of "/td", or at the end of the text if there is none. The caller's
      // next search for a tag starts from there.
      pos = std::min(table.find(L'>', end), table.size());
      return;
    }
    if (measuring) {
      content.cx = std::max(content.cx, piece.cx);
      content.cy += piece.cy;
    }
    cell.top += piece.cy;
  }
}

// Runs twice per table. The measuring pass sizes the grid, records each cell's spans and sizes,
// and stores column widths and row heights. The drawing pass reads those back by the same
// counters. That works only when tables are visited in the same order, with tableNumber and
// tableRowIndex at the same values.
SIZE CPPHtmlDrawer::DrawHtmlTable(HDC dc, const std::wstring & table, const RECT & rect,
                                  bool measuring)
{
  const int number = ++tableNumber;
  int columns = 0;
  int rows = 0;
  if (measuring) {
    GetTableSize(dc, table, columns, rows);
    // The grid's first row for a table is a header. It holds the column count in contentWidth and
    // the row count in contentHeight, which the drawing pass reads back.
    tableGrids.push_back({ HtmlCell{ 0, 0, columns, rows, 0, 0 } });
    if (columns != 0 && rows != 0)
      tableGrids.insert(tableGrids.end(), static_cast<size_t>(rows),
                        std::vector<HtmlCell>(static_cast<size_t>(columns),
                                              HtmlCell{ 1, 1, 0, 0, 0, 0 }));
    // Every table has its two size arrays, so that the tables after an
    // empty one still find theirs at twice their number.
    tableSizes.emplace_back(static_cast<size_t>(columns), 0);
    tableSizes.emplace_back(static_cast<size_t>(rows), 0);
  } else if (static_cast<size_t>(tableRowIndex) < tableGrids.size() &&
             2 * static_cast<size_t>(number) + 1 < tableSizes.size()) {
    columns = tableGrids[static_cast<size_t>(tableRowIndex)][0].contentWidth;
    rows = tableGrids[static_cast<size_t>(tableRowIndex)][0].contentHeight;
  }
  ++tableRowIndex;
  const size_t firstRow = static_cast<size_t>(tableRowIndex);
  if (columns == 0 || rows == 0)
    return SIZE{ 0, 0 };
  tableRowIndex += rows;
  // These are copies, so the drawing pass can stretch columns without changing the stored
  // measurement.
  std::vector<int> widths = tableSizes[2 * static_cast<size_t>(number)];
  std::vector<int> heights = tableSizes[2 * static_cast<size_t>(number) + 1];
  const auto grid = [&](int row, int column) -> HtmlCell & {
    return tableGrids[firstRow + static_cast<size_t>(row)][static_cast<size_t>(column)];
  };

  size_t pos = 0;
  std::wstring tableTag;
  GetNextTextRun(table, tableTag, pos);
  OpenStyle(L"table", false);
  ResetStyle(style);
  ApplyNamedStyle(dc, L"table", style);
  ParseCellAttributes(dc, tableTag, style);
  SelectStyleFont(dc);

  RECT area = rect;
  int tableHeight = 0;
  if (!measuring) {
    const int natural = Sum(widths, 0, columns);
    area.right = area.left + GetTableWidth(dc, tableTag, Width(rect), natural, false);
    const int spare = Width(rect) - Width(area);
    // Text alignment 1 centres the table in the spare width and 2 pushes it right. For example, a
    // rect 500 wide and a table 300 wide give a centre shift of 100.
    const int shift = spare <= 0 ? 0 : style.textAlign == 1 ? spare / 2 : style.textAlign == 2 ? spare : 0;
    OffsetRect(&area, shift, 0);
    // A double border takes three widths per side, so six in all; otherwise it takes two.
    const int borderLines = style.borderStyle == CPPDrawManager::PenDouble ? 6 : 2;
    tableHeight = Sum(heights, 0, rows) + style.borderWidth * borderLines;
    area.bottom = area.top + tableHeight;
    if (style.backgroundEffect >= 0)
      drawManager.PaintBackground(dc, style.backgroundEffect, area, style.backgroundColor,
                                  style.backgroundMiddleColor, style.backgroundEndColor);
    else if (!style.backgroundImage.empty())
      DrawTableBackground(dc, area.left, area.top, Width(area), area.bottom - area.top,
                          style.backgroundImage);
    drawManager.PaintFrame(dc, area, style.borderLightColor, style.borderDarkColor,
                           style.borderStyle, style.borderWidth);
    InflateRect(&area, -BorderExtra(style), -BorderExtra(style));
    // Width beyond the measured columns is shared evenly, and the remainder goes to the first
    // column. For example, an extra 10 over 3 columns adds 3 to each and 1 more to the first.
    const int extra = Width(area) - natural;
    if (extra > 0) {
      for (int & width : widths)
        width += extra / columns;
      widths[0] += extra % columns;
    }
  }

  int row = 0;
  for (;;) {
    size_t rowStart = pos;
    size_t tableEnd = pos;
    const bool hasRow = FindTag(table, L"tr", rowStart);
    FindTag(table, kTableEnd, tableEnd);
    // Stops at the first "tr" past this table's "/table", or once the grid's row count is reached.
    if (!hasRow || rowStart > tableEnd || row >= rows)
      break;
    OpenStyle(L"tr", false);
    ApplyNamedStyle(dc, L"tr", style);
    pos = rowStart;
    std::wstring rowTag;
    GetNextTextRun(table, rowTag, pos);
    ParseCellAttributes(dc, rowTag, style);
    SelectStyleFont(dc);
    int column = 0;
    for (;;) {
      size_t cellStart = pos;
      size_t rowEnd = pos;
      const bool hasCell = FindTag(table, L"td", cellStart);
      FindTag(table, L"/tr", rowEnd);
      // With no further "td" before "/tr", the row ends and pos moves to that tag's '>'.
      if (!hasCell || cellStart > rowEnd) {
        pos = std::min(table.find(L'>', rowEnd), table.size());
        break;
      }
      OpenStyle(L"td", false);
      ApplyNamedStyle(dc, L"td", style);
      // Columns covered by an earlier cell's span are marked -1 and are skipped. The loop stops at
      // the last column.
      while (column < columns - 1 && grid(row, column).columnSpan == -1)
        ++column;
      pos = cellStart;
      std::wstring cellTag;
      GetNextTextRun(table, cellTag, pos);
      SIZE spans = ParseCellAttributes(dc, cellTag, style);
      SelectStyleFont(dc);
      // A cell beyond the row's room has no place in the grid: it is left out.
      const bool shown = column < columns && grid(row, column).columnSpan != -1;
      RECT cell = { 0, 0, 0, 0 };
      SIZE content = { 0, 0 };
      if (shown && measuring) {
        // A span is clipped to the grid's remaining room. For example, colspan=5 at column 2 of 4
        // becomes 2.
        spans.cx = std::min<LONG>(spans.cx, columns - column);
        spans.cy = std::min<LONG>(spans.cy, rows - row);
        // Covered cells get -1, marking them as taken by this cell's span.
        for (int k = 1; k < spans.cx; ++k)
          grid(row, column + k).columnSpan = grid(row, column + k).rowSpan = -1;
        for (int k = 1; k < spans.cy; ++k)
          grid(row + k, column).columnSpan = grid(row + k, column).rowSpan = -1;
      } else if (shown) {
        const HtmlCell & measured = grid(row, column);
        spans = SIZE{ measured.columnSpan, measured.rowSpan };
        content = SIZE{ measured.contentWidth, measured.contentHeight };
        // The cell's box comes from the summed widths and heights of the columns and rows before
        // it and under it. It is then inset by padding.
        cell.left = area.left + Sum(widths, 0, column) + style.paddingLeft;
        cell.right = area.left + Sum(widths, 0, column + spans.cx) - style.paddingRight;
        cell.top = area.top + Sum(heights, 0, row) + style.paddingTop;
        cell.bottom = area.top + Sum(heights, 0, row + spans.cy) - style.paddingBottom;
        if (style.backgroundEffect >= 0)
          drawManager.PaintBackground(dc, style.backgroundEffect, cell, style.backgroundColor,
                                      style.backgroundMiddleColor, style.backgroundEndColor);
        drawManager.PaintFrame(dc, cell, style.borderLightColor, style.borderDarkColor,
                               style.borderStyle, 1);
        if (style.borderWidth != 0) {
          const int inset = style.borderStyle == CPPDrawManager::PenDouble ? 3 : 1;
          InflateRect(&cell, -inset, -inset);
        }
        cell.left += style.marginLeft;
        cell.right -= style.marginRight;
        cell.top += style.marginTop;
        cell.bottom -= style.marginBottom;
        // Vertical alignment 1 centres the content's measured height, and 2 puts it at the bottom.
        if (style.verticalAlign == 1)
          cell.top += (cell.bottom - cell.top - content.cy) / 2;
        else if (style.verticalAlign == 2)
          cell.top = cell.bottom - content.cy;
      }
      LayOutCellContent(dc, table, pos, cell, measuring, shown, content);
      if (shown && measuring) {
        // A cell's outer size adds padding, margins and, with a border, 2 or 6 frame pixels to the
        // content size.
        int outerWidth = content.cx + style.paddingLeft + style.paddingRight + style.marginLeft +
                         style.marginRight;
        int outerHeight = content.cy + style.paddingTop + style.paddingBottom + style.marginTop +
                          style.marginBottom;
        if (style.borderWidth != 0) {
          const int frame = style.borderStyle == CPPDrawManager::PenDouble ? 6 : 2;
          outerWidth += frame;
          outerHeight += frame;
        }
        grid(row, column) = HtmlCell{ static_cast<int>(spans.cx), static_cast<int>(spans.cy),
                                      static_cast<int>(content.cx), static_cast<int>(content.cy),
                                      outerWidth, outerHeight };
      }
      if (shown)
        column += spans.cx;
      if (OpenStyle(L"td", true))
        SelectStyleFont(dc);
    }
    ++row;
    if (OpenStyle(L"tr", true))
      SelectStyleFont(dc);
  }

  SIZE result = { Width(rect), tableHeight };
  if (measuring) {
    // Cells are taken in order of rising span, so spanned cells are fitted against the widths
    // single cells already set. For example, a two-column cell of outer width 150 over columns of
    // 60 and 50 adds 20 to each. With a difference of 41, the last column gets the odd 1.
    for (int span = 1; span <= columns; ++span)
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
          const HtmlCell & cell = grid(r, c);
          if (cell.columnSpan != span)
            continue;
          if (span == 1) {
            widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], cell.outerWidth);
          } else if (Sum(widths, c, span) < cell.contentWidth) {
            const int difference = cell.outerWidth - Sum(widths, c, span);
            for (int k = 0; k < span; ++k)
              widths[static_cast<size_t>(c + k)] += difference / span;
            widths[static_cast<size_t>(c + span - 1)] += difference % span;
          }
        }
    // Row heights use the same rising order, but a leftover pixel goes to the first row of the
    // span.
    for (int span = 1; span <= rows; ++span)
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
          const HtmlCell & cell = grid(r, c);
          if (cell.rowSpan != span)
            continue;
          if (span == 1) {
            heights[static_cast<size_t>(r)] = std::max(heights[static_cast<size_t>(r)], cell.outerHeight);
          } else if (Sum(heights, r, span) < cell.outerHeight) {
            const int difference = cell.outerHeight - Sum(heights, r, span);
            for (int k = 0; k < span; ++k)
              heights[static_cast<size_t>(r + k)] += difference / span;
            heights[static_cast<size_t>(r)] += difference % span;
          }
        }
    const int border = 2 * BorderExtra(style);
    // With 0 available, only the width attribute and the content sum decide the measured width.
    result.cx = GetTableWidth(dc, tableTag, 0, Sum(widths, 0, columns) + border, true);
    result.cy = Sum(heights, 0, rows) + border;
    tableSizes[2 * static_cast<size_t>(number)] = widths;
    tableSizes[2 * static_cast<size_t>(number) + 1] = heights;
  }
  if (OpenStyle(L"table", true))
    SelectStyleFont(dc);
  return result;
}
