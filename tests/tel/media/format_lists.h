// Test helper: a list of registered formats written out in place.
#pragma once

#include "tel/MediaFormat.h"

#include <initializer_list>

inline TelMediaFormatList ListOf(std::initializer_list<const TelMediaFormat *> formats)
{
  TelMediaFormatList list;
  for (const TelMediaFormat * format : formats)
    list.Add(*format);
  return list;
}
