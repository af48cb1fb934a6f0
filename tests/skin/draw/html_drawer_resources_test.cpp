// What the drawer owns besides its records: the pointing hand and an image
// list whose icons "ilst" tags without a picture of their own show.
#include "html_drawer_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// GetIconInfo hands back bitmaps that the caller must delete. hbmColor is null for a monochrome
// image, and fIcon is FALSE for a cursor. The call fails for a destroyed handle, which gives false
// here.
bool IsCursor(HCURSOR cursor)
{
  ICONINFO info = {};
  if (!GetIconInfo(cursor, &info))
    return false;
  DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr)
    DeleteObject(info.hbmColor);
  return info.fIcon == FALSE;
}

TEST(HtmlDrawerHand, TheDrawerHoldsItsOwnHandUntilItGoes)
{
  // The shared system cursor, which must stay valid after the drawer's own copy is gone.
  const HCURSOR system = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));
  ASSERT_NE(nullptr, system);
  std::unique_ptr<CPPHtmlDrawer> drawer(new CPPHtmlDrawer);
  const HCURSOR hand = drawer->GetHandCursor();
  ASSERT_NE(nullptr, hand);
  EXPECT_NE(system, hand) << "a copy, not the system's shared cursor";
  EXPECT_TRUE(IsCursor(hand));
  // Destroying the drawer destroys its cursor, so GetIconInfo on the old handle fails, while the
  // system cursor stays valid.
  drawer.reset();
  EXPECT_FALSE(IsCursor(hand)) << "destroyed with the drawer";
  EXPECT_TRUE(IsCursor(system));
}

class HtmlImageList : public HtmlDrawerTest
{
  protected:
    // A list of 16 by 16 icons, one of each colour.
    static HIMAGELIST List(const std::vector<COLORREF> & colors)
    {
      // The list starts empty and grows by 4 images at a time; ILC_MASK makes it keep a mask for
      // each image.
      HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4);
      HDC screen = GetDC(nullptr);
      for (COLORREF color : colors) {
        HBITMAP face = CreateCompatibleBitmap(screen, 16, 16);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, face);
        RECT all = { 0, 0, 16, 16 };
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        SelectObject(memory, old);
        DeleteDC(memory);
        static const BYTE opaque[32] = {};
        HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque);
        // The list copies the face and the mask, so both are deleted right after the call.
        ImageList_Add(list, face, mask);
        DeleteObject(mask);
        DeleteObject(face);
      }
      ReleaseDC(nullptr, screen);
      return list;
    }
    // Measured sizes run 2 pixels over the picture on each axis, so a 16 by 16 icon measures 18 by
    // 18.
    SIZE Shown(const std::wstring & markup)
    {
      SIZE size = Measure(markup);
      return SIZE{ size.cx - 2, size.cy - 2 };
    }
};

TEST_F(HtmlImageList, ACellWithoutAPictureIsAnIconOfTheList)
{
  const int emptyLine = Metrics().tmHeight;
  // Before SetImageList an index has nothing to show, and its width is 0.
  EXPECT_EQ(0, Shown(L"<ilst index=0>").cx) << "no list yet";

  // Indices 0, 1 and 2 are red, green and blue. Percentages scale the 16 by 16 icon, so 50% of the
  // width gives 8 and 200% of the height gives 32. Index 3 is past the end: it takes no width, and
  // its height is one empty text line.
  drawer.SetImageList(List({ RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255) }));
  struct Case
  {
    const wchar_t * markup;
    int width;
    int height;
  } cases[] = {
    { L"<ilst index=1>", 16, 16 },
    { L"<ilst index=1 width=50%>", 8, 16 },
    { L"<ilst index=2 width=24 height=200%>", 24, 32 },
    { L"<ilst index=3>", 0, emptyLine },  // beyond the list
  };
  for (const Case & c : cases) {
    const std::wstring markup = c.markup;
    SCOPED_TRACE(std::string(markup.begin(), markup.end()));
    const SIZE size = Shown(markup);
    EXPECT_EQ(c.width, size.cx);
    EXPECT_EQ(c.height, size.cy);
  }

  // Drawn where the line starts, in the icon's colour.
  const std::wstring text = L"<top><ilst index=1><ilst index=2></top>";
  // The markup is measured before it is drawn. The green icon covers (2, 2) to (15, 15), blue
  // follows at x 18, and x 33 is past both.
  Measure(text);
  drawer.DrawText(Dc(), text, RECT{ 0, 0, 200, 100 });
  EXPECT_EQ(RGB(0, 160, 0), surface.At(2, 2));
  EXPECT_EQ(RGB(0, 160, 0), surface.At(15, 15));
  EXPECT_EQ(RGB(0, 0, 255), surface.At(18, 2));
  EXPECT_EQ(RGB(255, 255, 255), surface.At(33, 2));

  // A bitmap given to the tag still wins over the list.
  const std::wstring own =
    L"<top><ilst index=0 handle=" + Handle(Bitmap(32, 16, RGB(9, 9, 9))) + L" cx=16 cy=16></top>";
  // A fresh surface keeps the earlier icons' pixels out of the check.
  Surface other(40, 40, RGB(255, 255, 255));
  Measure(own);
  drawer.DrawText(other.Dc(), own, RECT{ 0, 0, 40, 40 });
  EXPECT_EQ(RGB(9, 9, 9), other.At(2, 2));
}

} // namespace
