/*
 * Provides the GUI tests' shared drawing and driving helpers. A Canvas is a top-down 32-bit DIB
 * section selected into a memory DC, and Pixel reads its pixels back after flushing GDI.
 * WriteBitmapFile writes a 24-bit bottom-up bitmap file from a per-pixel colour function.
 * ShootScreen joins the two: it copies a screen rectangle into a Canvas, writes it out, then asks
 * a host command to make a PNG. RunDialog hands its check to an ActionQueue before entering the
 * modal loop, and LetDraw and MoveMouseTo pump messages so that drawing or pointer movement is
 * handled.
 */
#include "gui/gui_test_support.h"

#include "common/host_command.h"
#include "common/test_paths.h"
#include "common/wait_until.h"
#include "winframe/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

Canvas::Canvas(int width, int height, COLORREF fill)
  : width(width)
{
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down. Row y then starts at bits[y * width], with no
  // padding at 32 bits per pixel, which Pixel relies on.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void * pixels = nullptr;
  bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  bits = static_cast<const uint32_t *>(pixels);
  dc.CreateCompatibleDC(nullptr);
  // The previous bitmap is kept so the destructor can select it back before deleting ours, since a
  // bitmap still selected into a DC must not be deleted.
  old = dc.SelectObject(bitmap);
  CRect all(0, 0, width, height);
  dc.FillSolidRect(all, fill);
}


Canvas::~Canvas()
{
  dc.SelectObject(old);
  DeleteObject(bitmap);
}


COLORREF Canvas::Pixel(int x, int y) const
{
  // GDI may batch drawing calls, so flushing first makes drawing done through dc reach the DIB
  // memory before it is read.
  GdiFlush();
  // x and y must lie inside the canvas. The DIB word holds red in bits 16 to 23 and blue in the
  // low byte, while COLORREF has red low, so 0x00112233 becomes RGB(0x11, 0x22, 0x33).
  uint32_t value = bits[y * width + x];
  return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}


bool WriteBitmapFile(const std::wstring & path, int width, int height,
                     const std::function<COLORREF(int x, int y)> & colour)
{
  // Each 24-bit row is padded to a multiple of 4 bytes: width 5 needs 15 bytes, which rounds up to
  // 16.
  int stride = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER header = {};
  file.bfType = 0x4D42;
  // The pixel rows follow the two headers directly; a 24-bit file has no colour table.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = DWORD(file.bfOffBits + stride * height);
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  std::vector<uint8_t> rows(size_t(stride) * height);
  for (int y = 0; y < height; ++y) {
    // A positive biHeight means rows are stored bottom-up, so picture row y goes to file row
    // height - 1 - y. With height 8, row 0 is written last.
    uint8_t * row = &rows[size_t(height - 1 - y) * stride];
    for (int x = 0; x < width; ++x) {
      COLORREF value = colour(x, y);
      // Bitmap files store each pixel as blue, green, red.
      row[3 * x] = GetBValue(value);
      row[3 * x + 1] = GetGValue(value);
      row[3 * x + 2] = GetRValue(value);
    }
  }
  FILE * out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr)
    return false;
  // The writes must all succeed in order, and the && stops at the first failure. The file is
  // closed either way.
  bool written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&header, sizeof header, 1, out) == 1 &&
                 fwrite(rows.data(), rows.size(), 1, out) == 1;
  // A failing fclose also makes the result false.
  return fclose(out) == 0 && written;
}


COLORREF FramedPictureColour(COLORREF key, int x, int y)
{
  // The outer ring of the 16 × 8 picture (columns 0 and 15, rows 0 and 7) takes the key colour.
  if (x == 0 || y == 0 || x == 15 || y == 7)
    return key;
  if (x == 5 && y == 3)
    return RGB(0, 0, 0);
  if (x == 9 && y == 4)
    return Green;
  // Inner pixels grow redder with x and less green with y; at (3, 2) this gives RGB(60, 160, 60).
  return RGB(20 * x, 200 - 20 * y, 60);
}


bool WriteFramedPicture(const std::wstring & path, COLORREF key)
{
  return WriteBitmapFile(path, 16, 8, [key](int x, int y) { return FramedPictureColour(key, x, y); });
}


std::wstring TemporaryFile(const wchar_t * name)
{
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  // The process id keeps parallel test processes apart. The path from GetTempPathW ends in a
  // backslash, so the name is appended directly.
  return std::wstring(folder) + L"gui_tests_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
}


std::string WindowsPathOf(const char * hostPath)
{
  // Slashes become backslashes behind the drive, so /tmp/a becomes Z:\tmp\a.
  std::string path = "Z:";
  for (const char * c = hostPath; *c != 0; ++c)
    path += *c == '/' ? '\\' : *c;
  return path;
}


std::wstring TestSkinPath()
{
  std::string path = WindowsPathOf(GUI_TEST_SKIN);
  return std::wstring(path.begin(), path.end());
}


namespace {

// The top-level window the modal dialog made of the thread.
HWND ActiveDialog()
{
  // While the modal loop runs, the dialog is the thread's active window. Any other window class
  // yields null.
  HWND window = GetActiveWindow();
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  return lstrcmpW(className, L"#32770") == 0 ? window : nullptr;
}

} // namespace


INT_PTR RunDialog(CDialog & dialog, const std::function<void(HWND)> & check)
{
  ActionQueue actions;
  // Without a dialog the check cannot run, so posting a quit ends DoModal instead of leaving it
  // waiting, and the failed expectation reports why.
  actions.PostAfterInput([&] {
    HWND window = ActiveDialog();
    EXPECT_NE(nullptr, window);
    if (window != nullptr)
      check(window);
    else
      PostQuitMessage(0);
  });
  INT_PTR result = dialog.DoModal();
  MSG quit;
  // A WM_QUIT posted to end the loop may still be queued after DoModal returns. Removing it keeps
  // it from ending a later message loop in the same test.
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return result;
}


void ShootScreen(const std::string & folder, const char * name, const RECT & rect)
{
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  Canvas copy(width, height, 0);
  HDC screen = GetDC(nullptr);
  BitBlt(copy.Dc(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  const std::string bitmap = std::string(name) + ".bmp";
  const std::string path = folder + "\\" + bitmap;
  ASSERT_TRUE(WriteBitmapFile(std::wstring(path.begin(), path.end()), width, height,
                              [&copy](int x, int y) { return copy.Pixel(x, y); }));
  // Only file names go into the command, with the folder given as its place to run. The BMP is
  // removed once the PNG exists.
  EXPECT_EQ(0, RunHostCommand("convert " + bitmap + " " + name + ".png && rm " + bitmap, folder));
}


void LetDraw(HWND window)
{
  // RDW_UPDATENOW paints at once. The five rounds of pumping with 20 ms sleeps, about 100 ms, then
  // let drawing posted as messages finish.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (int round = 0; round < 5; ++round) {
    PumpMessages();
    Sleep(20);
  }
}


void MoveMouseTo(POINT point)
{
  INPUT input{};
  input.type = INPUT_MOUSE;
  // Absolute input spans 0 to 65535 across the screen; on a 1024-pixel-wide screen, x = 512 gives
  // 512 * 65535 / 1023 = 32799.
  input.mi.dx = point.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = point.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof input);
  // The unsigned tick difference stays right when the counter wraps. After WaitLimitMs the
  // function returns without reporting failure.
  for (DWORD start = GetTickCount(); GetTickCount() - start < WaitLimitMs;) {
    PumpMessages();
    POINT now{};
    GetCursorPos(&now);
    if (now.x == point.x && now.y == point.y)
      return;
    // Sleeps up to 10 ms, or less if input arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}
