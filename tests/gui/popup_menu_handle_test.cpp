/*
 * Tests PopupMenuHandle through the Windows menu it wraps, reading each item's id, type, state and
 * text back with GetMenuItemInfoW. The tracking test starts the skin library and installs
 * RecordingTracker, which stores each request in file-level globals and returns trackAnswer as the
 * chosen command. A test therefore sets trackAnswer before calling Track and reads lastRequest
 * afterwards.
 */
#include "gui/PopupMenuHandle.h"

#include "skin/lib/skin_lib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ItemView
{
  UINT id;
  UINT type;
  UINT state;
  std::wstring text;
};

std::vector<ItemView> ItemsOf(HMENU menu)
{
  std::vector<ItemView> items;
  // The count is read on every step, and the menu does not change while it is read.
  for (int position = 0; position < GetMenuItemCount(menu); ++position) {
    wchar_t text[64] = {};
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
    item.dwTypeData = text;
    // cch counts the terminator, so texts longer than 63 characters come back cut.
    item.cch = 64;
    GetMenuItemInfoW(menu, UINT(position), TRUE, &item);
    items.push_back({ item.wID, item.fType, item.fState, text });
  }
  return items;
}

// What the skin library was asked to show.
struct TrackRequest
{
  HMENU menu = nullptr;
  UINT flags = 0;
  int x = 0;
  int y = 0;
  HWND owner = nullptr;
};
TrackRequest lastRequest;
int trackAnswer = 0;

int RecordingTracker(HMENU menu, UINT flags, int x, int y, HWND owner)
{
  lastRequest = { menu, flags, x, y, owner };
  return trackAnswer;
}

} // namespace

TEST(PopupMenuHandleTest, ItemsKeepTheOrderOfInsertionWithTheirMarks)
{
  PopupMenuHandle menu;
  ASSERT_NE(nullptr, menu.GetMenu());
  // A false first flag greys the item, and a true second flag checks it. The last item, with the
  // third and fourth flags set, comes out as a checked default radio item.
  EXPECT_TRUE(menu.InsertItem(true, false, false, false, nullptr, L"First", 300));
  EXPECT_TRUE(menu.AppendSeparator());
  EXPECT_TRUE(menu.InsertItem(false, false, false, false, nullptr, L"Greyed", 200));
  EXPECT_TRUE(menu.InsertItem(true, true, false, false, nullptr, L"Checked", 100));
  EXPECT_TRUE(menu.AppendSeparator());
  EXPECT_TRUE(menu.InsertItem(true, false, true, true, nullptr, L"Radio default", 400));

  // Items keep the order they were added in, separators included, so positions 1 and 4 hold the
  // separators.
  std::vector<ItemView> items = ItemsOf(menu.GetMenu());
  ASSERT_EQ(6u, items.size());
  EXPECT_EQ(300u, items[0].id);
  EXPECT_EQ(L"First", items[0].text);
  EXPECT_EQ(0u, items[0].state);
  EXPECT_TRUE(items[1].type & MFT_SEPARATOR);
  EXPECT_EQ(200u, items[2].id);
  EXPECT_EQ(UINT(MFS_GRAYED), items[2].state & MFS_GRAYED);
  EXPECT_EQ(100u, items[3].id);
  EXPECT_EQ(UINT(MFS_CHECKED), items[3].state);
  EXPECT_TRUE(items[4].type & MFT_SEPARATOR);
  EXPECT_EQ(400u, items[5].id);
  EXPECT_TRUE(items[5].type & MFT_RADIOCHECK);
  EXPECT_EQ(UINT(MFS_CHECKED | MFS_DEFAULT), items[5].state);

  // With an owner set, Destroy really destroys the menu.
  menu.SetOwner(GetDesktopWindow());
  menu.Destroy();
  EXPECT_FALSE(IsMenu(menu.GetMenu()));
}

TEST(PopupMenuHandleTest, ClearEmptiesTheMenuForRefilling)
{
  PopupMenuHandle menu;
  // Clearing a menu that is already empty succeeds.
  EXPECT_TRUE(menu.Clear());
  EXPECT_EQ(0, GetMenuItemCount(menu.GetMenu()));
  menu.InsertItem(true, false, false, false, nullptr, L"One", 1);
  menu.AppendSeparator();
  menu.InsertItem(true, false, false, false, nullptr, L"Two", 2);
  EXPECT_TRUE(menu.Clear());
  EXPECT_EQ(0, GetMenuItemCount(menu.GetMenu()));
  menu.InsertItem(true, false, false, false, nullptr, L"Again", 2);
  std::vector<ItemView> items = ItemsOf(menu.GetMenu());
  ASSERT_EQ(1u, items.size());
  EXPECT_EQ(L"Again", items[0].text);
  // Without an owner the menu is not destroyed.
  menu.Destroy();
  EXPECT_TRUE(IsMenu(menu.GetMenu()));
  // Destroy left the menu alive, so the test frees it itself.
  DestroyMenu(menu.GetMenu());
}

TEST(PopupMenuHandleTest, TracksThroughTheSkinLibrary)
{
  PopupMenuHandle menu;
  menu.InsertItem(true, false, false, false, nullptr, L"Call", 700);
  UINT command = 99;
  // The skin engine is not running: nothing is chosen.
  EXPECT_TRUE(menu.Track(10, 20, &command));
  EXPECT_EQ(0u, command);

  ASSERT_EQ(1, SkinLibStartup(GetModuleHandleW(nullptr)));
  SkinSetMenuTracker(&RecordingTracker);
  // The owner window is only passed through to the tracker and compared.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  menu.SetOwner(owner);
  trackAnswer = 700;
  EXPECT_TRUE(menu.Track(30, 40, &command));
  EXPECT_EQ(700u, command);
  EXPECT_EQ(700u, menu.GetLastCommand());
  EXPECT_EQ(menu.GetMenu(), lastRequest.menu);
  // The flags are compared as the exact value handed to the tracker.
  EXPECT_EQ(0x182u, lastRequest.flags);
  EXPECT_EQ(30, lastRequest.x);
  EXPECT_EQ(40, lastRequest.y);
  EXPECT_EQ(owner, lastRequest.owner);

  trackAnswer = 0;
  // A null output pointer is accepted; GetLastCommand still reports the choice, here 0.
  EXPECT_TRUE(menu.Track(0, 0, nullptr));
  EXPECT_EQ(0u, menu.GetLastCommand());

  // Removing the tracker before shutdown keeps later tests from reaching RecordingTracker and its
  // globals.
  SkinSetMenuTracker(nullptr);
  SkinLibShutdown();
  menu.Destroy();
  DestroyWindow(owner);
}
