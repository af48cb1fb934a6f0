// Pictures in the text flow: bitmaps, icons and cells of a bitmap grid.
#include "skin/html/html_drawer.h"

#include <algorithm>

namespace {

// Default mask colour for every picture tag. It is only used once a "mask" attribute sets useMask,
// and it stays in place when that attribute's value does not parse as a colour.
const COLORREF kMagenta = RGB(255, 0, 255);

// Values before any attribute is read: width and height share one percent flag, and the grid cell
// defaults to the system icon size. ShowBitmap passes 100, 100, true, so a bare bitmap tag draws
// at 100% of the bitmap's own size.
HtmlImage StartValues(int width, int height, bool percent)
{
  HtmlImage image = {};
  image.width = width;
  image.height = height;
  image.widthPercent = percent;
  image.heightPercent = percent;
  image.maskColor = kMagenta;
  image.cellWidth = GetSystemMetrics(SM_CXICON);
  image.cellHeight = GetSystemMetrics(SM_CYICON);
  return image;
}

// True when any of the four ways to locate a picture is given. ShowImageListCell treats false as
// "use the control's image list".
bool HasSource(const HtmlImage & image)
{
  return image.resourceId != 0 || image.moduleResourceId != 0 || image.handle != 0 ||
         !image.file.empty();
}

// Markup can come from a skin file: a picture file is read only from below
// the program's folder, named by a relative path without "..".
std::wstring ProgramFilePath(const std::wstring & relative)
{
  // A colon would allow a drive letter or stream name, and a leading slash would make the path
  // rooted, so both give an empty result, which callers treat as "no file".
  if (relative.empty() || relative.find(L':') != std::wstring::npos || relative[0] == L'\\' ||
      relative[0] == L'/')
    return std::wstring();
  // Checks each segment between separators. The bound includes size() so the last segment is
  // checked as well. For "a/../b" the segments are "a" and then "..", so the result is empty. A
  // segment such as "...." passes because only an exact ".." matches.
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t end = relative.find_first_of(L"\\/", start);
    const size_t stop = end == std::wstring::npos ? relative.size() : end;
    if (relative.compare(start, stop - start, L"..") == 0)
      return std::wstring();
    start = stop + 1;
  }
  wchar_t module[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  // A result equal to MAX_PATH means the module path was truncated, so no folder is derived from
  // it.
  if (length == 0 || length >= MAX_PATH)
    return std::wstring();
  std::wstring folder(module, length);
  // Keeps the trailing separator so the relative path can be appended directly. If no separator is
  // found, npos + 1 wraps to 0 and the whole string is erased.
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return folder + relative;
}

HANDLE MarkupHandle(int handle)
{
  // Markup numbers are ints; going through LONG_PTR sign-extends them to pointer width.
  return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(handle));
}

// A handle written into the markup counts only when it names a live
// object of the tag's kind.
HBITMAP LiveBitmap(int handle)
{
  HBITMAP bitmap = static_cast<HBITMAP>(MarkupHandle(handle));
  // A nonzero number that is not a bitmap object gives nullptr, so ShowBitmap draws nothing for
  // it.
  return handle != 0 && GetObjectType(bitmap) == OBJ_BITMAP ? bitmap : nullptr;
}

HICON LiveIcon(int handle)
{
  HICON icon = static_cast<HICON>(MarkupHandle(handle));
  ICONINFO info = {};
  // GetIconInfo hands back copies of the icon's mask and colour bitmaps. These belong to the
  // caller, so they are deleted once the icon is known to be valid.
  if (handle == 0 || !GetIconInfo(icon, &info))
    return nullptr;
  if (info.hbmMask != nullptr)
    DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr)
    DeleteObject(info.hbmColor);
  return icon;
}

// With percent, value is a percentage of size: Scaled(48, 50, true) gives 24. Without percent,
// value is already pixels.
int Scaled(int size, int value, bool percent)
{
  return percent ? MulDiv(size, value, 100) : value;
}

} // namespace

// Reads attributes until no name is left; unknown names are skipped. The length lambda passes the
// field's current value as the base for percentages. For example, width=50% on a bitmap tag turns
// the default 100 into 50 with the percent flag set, so Scaled later draws half the bitmap's
// width.
void CPPHtmlDrawer::ParseImageAttributes(HDC dc, const std::wstring & tag, size_t pos,
                                         HtmlImage & image) const
{
  for (;;) {
    const std::wstring attribute = GetNextAttributeName(tag, pos);
    if (attribute.empty())
      return;
    const std::wstring value = GetValueAfter(tag, pos, L'=', L" ");
    const auto length = [&](int & field) { field = GetLength(dc, value, field, false); };
    if (attribute == L"index") {
      length(image.index);
    } else if (attribute == L"idres") {
      length(image.resourceId);
    } else if (attribute == L"iddll") {
      length(image.moduleResourceId);
    } else if (attribute == L"handle") {
      length(image.handle);
    } else if (attribute == L"file") {
      image.file = value;
    } else if (attribute == L"srcdll") {
      image.moduleName = value;
    } else if (attribute == L"mask") {
      image.maskColor = GetColor(value, image.maskColor);
      image.useMask = true;
    } else if (attribute == L"style") {
      // "style" sets both the normal and hot effects, so a "hotstyle" must come after it in the
      // tag to keep its own value.
      image.effects = image.hotEffects = GetImageStyleFlags(value);
    } else if (attribute == L"hotstyle") {
      image.hotEffects = GetImageStyleFlags(value);
    } else if (attribute == L"cx") {
      length(image.cellWidth);
    } else if (attribute == L"cy") {
      length(image.cellHeight);
    } else if (attribute == L"width") {
      image.widthPercent = IsPercent(value);
      length(image.width);
    } else if (attribute == L"height") {
      image.heightPercent = IsPercent(value);
      length(image.height);
    }
  }
}

// Each letter adds one effect, and other characters are ignored. 's' adds a shadow only when a
// shadow offset is set; shadowGradient chooses the soft kind.
DWORD CPPHtmlDrawer::GetImageStyleFlags(const std::wstring & value) const
{
  DWORD flags = 0;
  for (const wchar_t c : value) {
    if (c == L'g')
      flags |= CPPDrawManager::EffectGrey;
    else if (c == L'd')
      flags |= CPPDrawManager::EffectDarker;
    else if (c == L'l')
      flags |= CPPDrawManager::EffectLighter;
    else if (c == L's' && (shadowOffsetX != 0 || shadowOffsetY != 0))
      flags |= shadowGradient ? CPPDrawManager::EffectSoftShadow : CPPDrawManager::EffectShadow;
  }
  return flags;
}

bool CPPHtmlDrawer::HasShadow(const HtmlImage & image)
{
  const DWORD shadow = CPPDrawManager::EffectShadow | CPPDrawManager::EffectSoftShadow;
  return ((image.effects | image.hotEffects) & shadow) != 0;
}

HBITMAP CPPHtmlDrawer::LoadBitmapResource(int id) const
{
  if (id == 0)
    return nullptr;
  return static_cast<HBITMAP>(
    LoadImageW(resourceModule, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
}

HBITMAP CPPHtmlDrawer::LoadBitmapFile(const std::wstring & path) const
{
  const std::wstring full = ProgramFilePath(path);
  if (full.empty())
    return nullptr;
  return static_cast<HBITMAP>(LoadImageW(nullptr, full.c_str(), IMAGE_BITMAP, 0, 0,
                                         LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_CREATEDIBSECTION));
}

HBITMAP CPPHtmlDrawer::GetTagBitmap(const HtmlImage & image, bool & owned) const
{
  owned = true;
  if (image.resourceId != 0)
    return LoadBitmapResource(image.resourceId);
  if (!image.file.empty())
    return LoadBitmapFile(image.file);
  owned = false;
  return LiveBitmap(image.handle);
}

// Shared layout step for every picture kind. A shadow widens the box by the shadow offset, but
// only for a non-empty image. penX advances in both the measuring and drawing passes so the two
// passes place later content alike. Returns true only on the drawing pass with a non-zero size;
// then the box becomes a link area and effects holds the normal or hot set.
bool CPPHtmlDrawer::PlaceImage(const HtmlImage & image, int w, int h, bool measuring, POINT & at,
                               DWORD & effects)
{
  int w2 = w;
  int h2 = h;
  if (w != 0 && h != 0 && HasShadow(image)) {
    w2 += shadowOffsetX;
    h2 += shadowOffsetY;
  }
  if (measuring)
    line.alignment = style.textAlign;
  at = AlignImageVertically(h2, measuring);
  const bool draw = !measuring && w != 0 && h != 0;
  if (draw) {
    AddLinkArea(RECT{ at.x, at.y, at.x + w2, at.y + h2 });
    // The hot effects apply only inside a link whose counter equals the hovered link number.
    const bool hot = style.linkKind != 0 && linkCounter == hotLinkNumber;
    effects = hot ? image.hotEffects : image.effects;
  }
  penX += w2;
  return draw;
}

void CPPHtmlDrawer::ShowBitmap(HDC dc, const std::wstring & tag, size_t pos, bool measuring)
{
  HtmlImage image = StartValues(100, 100, true);
  ParseImageAttributes(dc, tag, pos, image);
  if (!HasSource(image))
    return;
  bool owned = false;
  // Resource and file bitmaps are loaded here and owned; a markup handle is borrowed and must not
  // be deleted.
  HBITMAP bitmap = GetTagBitmap(image, owned);
  if (bitmap == nullptr)
    return;
  const SIZE size = drawManager.MeasureBitmap(bitmap);
  const int w = Scaled(size.cx, image.width, image.widthPercent);
  const int h = Scaled(size.cy, image.height, image.heightPercent);
  POINT at = {};
  DWORD effects = 0;
  if (PlaceImage(image, w, h, measuring, at, effects))
    drawManager.PaintBitmap(dc, at.x, at.y, w, h, bitmap, image.useMask, image.maskColor, effects,
                            HasShadow(image), shadowOffsetX, shadowOffsetY, shadowDepthX,
                            shadowDepthY, shadowColor);
  if (owned)
    DeleteObject(bitmap);
}

void CPPHtmlDrawer::ShowIcon(HDC dc, const std::wstring & tag, size_t pos, bool measuring)
{
  // Icons default to the system icon size in pixels, not percent. width and height are passed to
  // LoadImageW as the requested load size.
  HtmlImage image = StartValues(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), false);
  ParseImageAttributes(dc, tag, pos, image);
  if (!HasSource(image))
    return;
  HICON icon = nullptr;
  bool owned = true;
  if (image.resourceId != 0) {
    icon = static_cast<HICON>(LoadImageW(resourceModule, MAKEINTRESOURCEW(image.resourceId),
                                         IMAGE_ICON, image.width, image.height, 0));
  } else if (!image.file.empty()) {
    const std::wstring full = ProgramFilePath(image.file);
    if (!full.empty())
      icon = static_cast<HICON>(
        LoadImageW(nullptr, full.c_str(), IMAGE_ICON, image.width, image.height, LR_LOADFROMFILE));
  } else {
    owned = false;
    icon = LiveIcon(image.handle);
  }
  if (icon == nullptr)
    return;
  // The drawn size is measured from the loaded icon, so the percent flags do not scale icons a
  // second time.
  const SIZE size = drawManager.MeasureIcon(icon);
  POINT at = {};
  DWORD effects = 0;
  if (PlaceImage(image, size.cx, size.cy, measuring, at, effects))
    drawManager.PaintIcon(dc, at.x, at.y, size.cx, size.cy, icon, effects, HasShadow(image),
                          shadowOffsetX, shadowOffsetY, shadowDepthX, shadowDepthY, shadowColor);
  if (owned)
    DestroyIcon(icon);
}

void CPPHtmlDrawer::ShowImageListCell(HDC dc, const std::wstring & tag, size_t pos, bool measuring)
{
  HtmlImage image = StartValues(100, 100, true);
  ParseImageAttributes(dc, tag, pos, image);
  // Without a source, index refers to the control's image list instead of a grid bitmap.
  if (!HasSource(image)) {
    ShowImageListIcon(image, dc, measuring);
    return;
  }
  bool owned = false;
  HBITMAP bitmap = GetTagBitmap(image, owned);
  if (bitmap == nullptr)
    return;
  const SIZE size = drawManager.MeasureBitmap(bitmap);
  const int cx = image.cellWidth;
  const int cy = image.cellHeight;
  // Only whole cells count: a 100x32 bitmap with 32x32 cells gives 3 columns and 1 row, so valid
  // indexes are 0 to 2.
  const int columns = cx > 0 ? size.cx / cx : 0;
  const int rows = cy > 0 ? size.cy / cy : 0;
  if (columns > 0 && rows > 0 && image.index >= 0 && image.index < columns * rows) {
    const int w = Scaled(cx, image.width, image.widthPercent);
    const int h = Scaled(cy, image.height, image.heightPercent);
    POINT at = {};
    DWORD effects = 0;
    if (PlaceImage(image, w, h, measuring, at, effects)) {
      // The chosen cell is copied into its own bitmap so PaintBitmap sees only that cell. The old
      // selections are put back before the DCs are deleted.
      HBITMAP cell = CreateCompatibleBitmap(dc, cx, cy);
      HDC target = CreateCompatibleDC(dc);
      HDC source = CreateCompatibleDC(dc);
      HGDIOBJ oldTarget = SelectObject(target, cell);
      HGDIOBJ oldSource = SelectObject(source, bitmap);
      // The cell origin comes from the row-major index: with 3 columns, index 4 is column 1, row
      // 1, so the copy starts at (cx, cy).
      BitBlt(target, 0, 0, cx, cy, source, (image.index % columns) * cx,
             (image.index / columns) * cy, SRCCOPY);
      SelectObject(source, oldSource);
      SelectObject(target, oldTarget);
      DeleteDC(source);
      DeleteDC(target);
      drawManager.PaintBitmap(dc, at.x, at.y, w, h, cell, image.useMask, image.maskColor, effects,
                              HasShadow(image), shadowOffsetX, shadowOffsetY, shadowDepthX,
                              shadowDepthY, shadowColor);
      DeleteObject(cell);
    }
  }
  if (owned)
    DeleteObject(bitmap);
}

void CPPHtmlDrawer::ShowImageListIcon(const HtmlImage & image, HDC dc, bool measuring)
{
  // Does nothing without an image list or with an index outside its image count.
  if (imageList == nullptr || image.index < 0 || image.index >= ImageList_GetImageCount(imageList))
    return;
  // ImageList_GetIcon creates a new icon, which is destroyed after painting on every path that
  // reaches it.
  HICON icon = ImageList_GetIcon(imageList, image.index, ILD_NORMAL);
  if (icon == nullptr)
    return;
  // Sizes scale from the image list's cell size rather than from the icon.
  const int w = Scaled(imageListWidth, image.width, image.widthPercent);
  const int h = Scaled(imageListHeight, image.height, image.heightPercent);
  POINT at = {};
  DWORD effects = 0;
  if (PlaceImage(image, w, h, measuring, at, effects))
    drawManager.PaintIcon(dc, at.x, at.y, w, h, icon, effects, HasShadow(image), shadowOffsetX, shadowOffsetY,
                          shadowDepthX, shadowDepthY, shadowColor);
  DestroyIcon(icon);
}
