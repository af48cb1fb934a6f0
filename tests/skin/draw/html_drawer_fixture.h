// A drawer on an off-screen surface, with Wine's own Tahoma as the body
// font, and helpers that measure with GDI what the drawer should measure.
#pragma once

#include "skin/support/surface.h"

#include "skin/html/html_drawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HtmlDrawerTest : public ::testing::Test
{
  protected:
    static const int BodyHeight = 13;

    HtmlDrawerTest() : surface(320, 240, RGB(255, 255, 255))
    {
      drawer.SetCssStyles(L"body {font-size:13px; font-family:Tahoma; color:black}");
    }
    ~HtmlDrawerTest() override
    {
      for (HGDIOBJ object : objects)
        DeleteObject(object);
    }

    HDC Dc() const { return surface.Dc(); }

    HFONT Font(int height, int weight) const
    {
      return CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    }
    SIZE Extent(const std::wstring & text, int height = BodyHeight, int weight = FW_NORMAL) const
    {
      HFONT font = Font(height, weight);
      HGDIOBJ old = SelectObject(Dc(), font);
      SIZE extent = {};
      GetTextExtentPoint32W(Dc(), text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(Dc(), old);
      DeleteObject(font);
      return extent;
    }
    TEXTMETRICW Metrics(int height = BodyHeight) const
    {
      HFONT font = Font(height, FW_NORMAL);
      HGDIOBJ old = SelectObject(Dc(), font);
      TEXTMETRICW metrics = {};
      GetTextMetricsW(Dc(), &metrics);
      SelectObject(Dc(), old);
      DeleteObject(font);
      return metrics;
    }

    // A bitmap of one colour, deleted with the fixture unless it was taken.
    HBITMAP Bitmap(int width, int height, COLORREF color)
    {
      HBITMAP bitmap = CreateCompatibleBitmap(Dc(), width, height);
      HDC memory = CreateCompatibleDC(Dc());
      HGDIOBJ old = SelectObject(memory, bitmap);
      RECT all = { 0, 0, width, height };
      HBRUSH brush = CreateSolidBrush(color);
      FillRect(memory, &all, brush);
      DeleteObject(brush);
      SelectObject(memory, old);
      DeleteDC(memory);
      objects.push_back(bitmap);
      return bitmap;
    }
    // A handle as the markup writes it: its 32 bits as an unsigned number
    // (lengths carry no sign, and 32-bit handles often have the top bit set).
    static std::wstring Handle(HANDLE handle) { return std::to_wstring(HandleToULong(handle)); }
    std::wstring Picture(int width, int height, COLORREF color = RGB(0, 0, 255))
    {
      return L"<bmp handle=" + Handle(Bitmap(width, height, color)) + L">";
    }

    SIZE Measure(const std::wstring & text) { return drawer.MeasureText(Dc(), text); }

    Surface surface;
    CPPHtmlDrawer drawer;
    std::vector<HGDIOBJ> objects;
};
