/*
 * Checks that CTransparentBitmap loads a picture from a file, a bitmap resource or an icon
 * resource, picks one colour as see-through, and lets the background show through that colour when
 * it draws. Each picture is drawn onto a Grey canvas, so a see-through pixel reads back as Grey
 * and every other pixel as the picture's own colour. The fixture writes the test pictures to
 * temporary files and deletes them in TearDown.
 */
#include "gui/TransparentBitmap.h"
#include "gui/gui_test_support.h"
#include "gui/resource.h"

#include <gtest/gtest.h>

namespace {

const COLORREF Grey = RGB(128, 128, 128);
const COLORREF Black = RGB(0, 0, 0);

class TransparentBitmapTest : public ::testing::Test
{
  protected:
    std::wstring WritePicture(const wchar_t * name, COLORREF key)
    {
      std::wstring path = TemporaryFile(name);
      EXPECT_TRUE(WriteFramedPicture(path, key));
      // The path is recorded before any check, so the file is deleted even if the test fails
      // later; a name written twice is recorded twice.
      files.push_back(path);
      return path;
    }

    void TearDown() override
    {
      for (const std::wstring & path : files)
        DeleteFileW(path.c_str());
    }

    std::vector<std::wstring> files;
};

} // namespace

TEST_F(TransparentBitmapTest, ThePixelsOfTheChosenColourLetTheBackgroundThrough)
{
  // A case with a named colour makes that colour see-through; the other cases take the colour of
  // the pixel at point, e.g. (9, 4) of the Magenta-framed picture, which is Green.
  struct Case
  {
    const char * what;
    COLORREF key;       // the picture's frame colour
    COLORREF given;     // the colour passed to the load
    CPoint point;
    COLORREF seeThrough;
  };
  const Case cases[] = {
    { "colour of the top-left pixel", Magenta, 0, CPoint(0, 0), Magenta },
    { "a colour named", Magenta, Green, CPoint(0, 0), Green },
    { "black, chosen by a point on it", Black, 0, CPoint(0, 7), Black },
    { "colour of an inner pixel", Magenta, 0, CPoint(9, 4), Green },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    std::wstring path = WritePicture(L"picture.bmp", test.key);
    CTransparentBitmap bitmap;
    EXPECT_TRUE(bitmap.IsEmpty());
    ASSERT_TRUE(bitmap.LoadFromFile(path.c_str(), test.given, test.point.x, test.point.y));
    EXPECT_FALSE(bitmap.IsEmpty());
    EXPECT_EQ(16, bitmap.GetWidth());
    EXPECT_EQ(8, bitmap.GetHeight());

    Canvas canvas(20, 12, Grey);
    // The target rectangle is 16 x 8, the size of the picture, so canvas pixel (x, y) inside it
    // shows picture pixel (x - 2, y - 3): canvas (2, 3) shows picture (0, 0).
    bitmap.Draw(&canvas.Dc(), CRect(2, 3, 18, 11), CPoint(0, 0));
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 20; ++x) {
        bool inside = x >= 2 && x < 18 && y >= 3 && y < 11;
        COLORREF picture = inside ? FramedPictureColour(test.key, x - 2, y - 3) : Grey;
        // Pixels outside the rectangle must stay Grey, so Draw must paint nothing beyond it.
        COLORREF expected = !inside || picture == test.seeThrough ? Grey : picture;
        ASSERT_EQ(expected, canvas.Pixel(x, y)) << "at " << x << ", " << y;
      }
    }
  }
}

TEST_F(TransparentBitmapTest, DrawsThePartFromTheSourcePoint)
{
  CTransparentBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromFile(WritePicture(L"part.bmp", Magenta).c_str(), 0, 0, 0));
  Canvas canvas(4, 4, Grey);
  // Canvas (0, 0) shows picture (4, 2) and canvas (3, 3) shows (7, 5); the test expects every one
  // of these pixels as the picture has it.
  bitmap.Draw(&canvas.Dc(), CRect(0, 0, 4, 4), CPoint(4, 2));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(FramedPictureColour(Magenta, x + 4, y + 2), canvas.Pixel(x, y));
  }
}

TEST_F(TransparentBitmapTest, AFailedLoadLeavesItEmpty)
{
  CTransparentBitmap bitmap;
  ASSERT_TRUE(bitmap.LoadFromFile(WritePicture(L"good.bmp", Magenta).c_str(), 0, 0, 0));
  // A failed load drops the picture loaded before it.
  EXPECT_FALSE(bitmap.LoadFromFile(TemporaryFile(L"missing.bmp").c_str(), 0, 0, 0));
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_FALSE(bitmap.LoadFromResource(9999, 0, 0, 0));
  // Kind 7 is no kind the class names, and a file load with no path has nothing to read; both must
  // fail.
  EXPECT_FALSE(bitmap.Load(7, 0, nullptr, 0, 0, 0));
  EXPECT_FALSE(bitmap.Load(CTransparentBitmap::BitmapFile, 0, nullptr, 0, 0, 0));
  EXPECT_TRUE(bitmap.IsEmpty());
  // Drawing an empty picture is harmless.
  Canvas canvas(4, 4, Grey);
  bitmap.Draw(&canvas.Dc(), CRect(0, 0, 4, 4), CPoint(0, 0));
}

namespace {

// The picture as it is, copied to a canvas.
void DrawPlain(HBITMAP picture, Canvas & canvas, int width, int height)
{
  CDC source;
  source.CreateCompatibleDC(&canvas.Dc());
  // The old object is selected back so that the picture is no longer selected in the DC when the
  // caller deletes it.
  HGDIOBJ old = source.SelectObject(picture);
  canvas.Dc().BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY);
  source.SelectObject(old);
}

HBITMAP IconColour(UINT id, int size)
{
  // The size is passed so that the icon is loaded at the size the case asks for.
  HICON icon = static_cast<HICON>(
    LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  ICONINFO info = {};
  GetIconInfo(icon, &info);
  // Only the colour bitmap is returned, and the caller deletes it; the mask is not needed and is
  // freed here.
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  return info.hbmColor;
}

} // namespace

TEST_F(TransparentBitmapTest, ResourcesDrawWithTheCornerColourSeeThrough)
{
  struct Case
  {
    const char * what;
    int kind;
    UINT id;
    int width;
    int height;
  };
  const Case cases[] = {
    { "bitmap resource", CTransparentBitmap::BitmapResource, IDB_TRAY_PICTURE, 110, 34 },
    { "icon resource at 32 x 32", CTransparentBitmap::IconResource, IDR_MAINFRAME, 32, 32 },
    { "icon resource at 16 x 16", CTransparentBitmap::IconResource, IDR_MAINFRAME, 16, 16 },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    CTransparentBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(test.kind, test.id, nullptr, 0, 0, 0, test.width, test.height));
    EXPECT_EQ(test.width, bitmap.GetWidth());
    EXPECT_EQ(test.height, bitmap.GetHeight());

    HBITMAP raw = test.kind == CTransparentBitmap::BitmapResource
                    ? LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(test.id))
                    : IconColour(test.id, test.width);
    Canvas plain(test.width, test.height, Grey);
    DrawPlain(raw, plain, test.width, test.height);
    DeleteObject(raw);
    Canvas drawn(test.width, test.height, Grey);
    bitmap.Draw(&drawn.Dc(), CRect(0, 0, test.width, test.height), CPoint(0, 0));
    // The see-through colour is that of the corner pixel (0, 0) of the plain copy.
    COLORREF key = plain.Pixel(0, 0);
    int seeThrough = 0;
    for (int y = 0; y < test.height; ++y) {
      for (int x = 0; x < test.width; ++x) {
        COLORREF expected = plain.Pixel(x, y) == key ? Grey : plain.Pixel(x, y);
        seeThrough += plain.Pixel(x, y) == key;
        ASSERT_EQ(expected, drawn.Pixel(x, y)) << "at " << x << ", " << y;
      }
    }
    // At least one pixel but not all of them must be see-through, so a draw that shows nothing, or
    // one that hides nothing, fails.
    EXPECT_GT(seeThrough, 0);
    EXPECT_LT(seeThrough, test.width * test.height);
  }
}
