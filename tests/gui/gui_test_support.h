// Shared pieces of the GUI tests: a 32-bit memory canvas whose pixels can be
// read back, bitmap files written from a colour function, the test skin.
#pragma once

#include "winframe/gdi.h"

#include "winframe/dialog.h"

#include <functional>
#include <string>

class Canvas
{
  public:
    Canvas(int width, int height, COLORREF fill);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas & operator=(const Canvas &) = delete;

    CDC & Dc() { return dc; }
    COLORREF Pixel(int x, int y) const;

  private:
    CDC dc;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const uint32_t * bits = nullptr;
    int width;
};

// A 24-bit bitmap file of the size, coloured pixel by pixel.
bool WriteBitmapFile(const std::wstring & path, int width, int height,
                     const std::function<COLORREF(int x, int y)> & colour);

const COLORREF Magenta = RGB(255, 0, 255);
const COLORREF Green = RGB(0, 255, 0);

// A 16 × 8 picture: a frame of the key colour around coloured columns,
// with one black and one green pixel in it.
COLORREF FramedPictureColour(COLORREF key, int x, int y);
bool WriteFramedPicture(const std::wstring & path, COLORREF key);

// A fresh file name in the temporary folder.
std::wstring TemporaryFile(const wchar_t * name);

// The Windows form of a host path (Wine's Z: drive).
std::string WindowsPathOf(const char * hostPath);

// Moves the mouse to the screen point through the system's input queue and
// pumps until the pointer is there (a second at most).
void MoveMouseTo(POINT point);

// Redraws the window with its children and lets it finish drawing (the
// skin finishes some drawing in posted messages).
void LetDraw(HWND window);

// Saves the screen's rectangle as NAME.png in the folder (a Windows path).
void ShootScreen(const std::string & folder, const char * name, const RECT & rect);

// The packed test skin, as a path for the skin library.
std::wstring TestSkinPath();

// Runs the dialog modally; the check runs inside its loop, with the
// dialog's window, and must end it.
INT_PTR RunDialog(CDialog & dialog, const std::function<void(HWND)> & check);
