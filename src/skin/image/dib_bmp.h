// BMP files: every header form Windows writes, 1 to 32 bits per pixel,
// run-length encoded 4- and 8-bit images; written as uncompressed BMP.
#pragma once

#include "skin/image/dib_image.h"

class CDibImageBMP : public CDibImage
{
  public:
    CDibImageBMP() : CDibImage(TypeBMP) { }

    bool Decode(CDibFile * file);
    bool Encode(CDibFile * file);

  private:
    bool Fail(const char * text);
    bool ReadPalette(CDibFile * file, uint32_t count, bool core);
    bool ReadPixels(CDibFile * file, uint32_t fileBits, uint32_t compression, const uint32_t masks[3]);
    void DecodeRle(CDibFile * file, bool fourBits);
};
