// A solid brush of a skin colour, made again only when the colour changes.
#pragma once

#include "pbase/core/platform.h"

class CSkinColorBrush
{
  public:
    CSkinColorBrush() = default;
    ~CSkinColorBrush();
    CSkinColorBrush(const CSkinColorBrush &) = delete;
    CSkinColorBrush & operator=(const CSkinColorBrush &) = delete;

    // The brush of the colour, owned by this object.
    HBRUSH Get(COLORREF color);

  private:
    HBRUSH brush = nullptr;
    COLORREF color = 0;
};
