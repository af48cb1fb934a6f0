// Targa files: colour-mapped, true-colour and grey images, raw or run-length
// encoded; written as raw 8-bit colour-mapped or 24/32-bit true-colour.
#pragma once

#include "skin/image/dib_image.h"

class CDibImageTGA : public CDibImage
{
  public:
    CDibImageTGA() : CDibImage(TypeTGA) { }

    bool Decode(CDibFile * file);
    bool Encode(CDibFile * file);

  private:
    bool Fail(const char * text);
    bool ReadColorMap(CDibFile * file, uint32_t length, uint32_t entryBits);
    void StorePixel(const uint8_t * pixel, uint32_t fileBits, int32_t x, int32_t y);
};
