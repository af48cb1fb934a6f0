// Saves a picture of a shaped window and a skinned dialog painted from the
// test skin (build tree: tests/skin_screenshots/windows.png), for a person
// to look at; the other tests check the pixels.
#include "skin/windows/window_test.h"

#include "skin/draw/bitmap_dc.h"
#include "skin/image/dib_image.h"
#include "skin/lib/skin_lib.h"
#include "skin/support/skin_test_support.h"

#include <string>

namespace {

class Screenshot : public SkinnedTest
{
};

TEST_F(Screenshot, ShapedWindowAndDialog)
{
  HBRUSH backdrop = CreateSolidBrush(RGB(235, 235, 235));
  HWND back = Track(CreateTestWindow(WS_POPUP, 0, 0, 420, 220));
  SetClassLongPtrW(back, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(backdrop));
  InvalidateRect(back, nullptr, TRUE);
  HWND dialog = Track(CreateTestDialog(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 20, 20, 256, 118));
  HWND shaped = Track(CreateTestWindow(WS_POPUP | WS_CAPTION, 320, 40, 100, 100));
  ASSERT_EQ(1, SkinAttachDialog(dialog, L"Dialog"));
  ASSERT_EQ(1, SkinAttachWindow(shaped, L"MainShapeWindow"));
  SetForegroundWindow(dialog);
  for (HWND window : { back, dialog, shaped })
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpPending();

  HDC screen = GetDC(nullptr);
  CBitmapDC copy(screen, 420, 220);
  BitBlt(copy, 0, 0, 420, 220, screen, 0, 0, SRCCOPY);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = copy.DetachBitmap();
  CDibImage picture;
  picture.CreateFromHBITMAP(bitmap);
  DeleteObject(bitmap);

  std::string folder = SKIN_SCREENSHOTS;
  RunOnHost("mkdir -p " + Quoted(folder));
  ASSERT_TRUE(WriteEncoded(picture, CDibImage::TypeBMP, folder + "/windows.bmp"));
  EXPECT_EQ(0, RunOnHost(std::string(ImageConvert) + " " + Quoted(folder + "/windows.bmp") + " " +
                         Quoted(folder + "/windows.png") + " && rm " + Quoted(folder + "/windows.bmp")));
  DestroyWindow(back);
  DeleteObject(backdrop);
}

} // namespace
