// The format dispatch of CDibImage: encoding and decoding through the BMP
// and TGA codecs, from and to files or memory.
#include "skin/image/dib_image.h"

#include "skin/image/dib_bmp.h"
#include "skin/image/dib_file.h"
#include "skin/image/dib_tga.h"

namespace _XIMAGE_NAMESPACE {

namespace {

// Ghost lends the image's buffers to the codec without copying, so destroying the codec leaves
// them in place; only the error text is copied back on failure.
template <typename Codec>
bool EncodeWith(CDibImage & image, CDibFile * file)
{
  Codec codec;
  codec.Ghost(image);
  if (codec.Encode(file))
    return true;
  image.SetLastError(codec.GetLastError());
  return false;
}

// CopyInfo hands the image's settings to the empty codec; on success Transfer moves the decoded
// buffers into the image, and on failure only its error text changes.
template <typename Codec>
bool DecodeWith(CDibImage & image, CDibFile * file)
{
  Codec codec;
  codec.CopyInfo(image);
  codec.SetType(Codec().GetType());
  if (codec.Decode(file)) {
    image.Transfer(codec);
    return true;
  }
  image.SetLastError(codec.GetLastError());
  return false;
}

} // namespace

// Returns true when encoding must not go on.
bool CDibImage::EncodeSafeCheck(CDibFile * file)
{
  if (file == nullptr) {
    SetLastError("null file handler");
    return true;
  }
  if (dib == nullptr) {
    SetLastError("null image!!!");
    return true;
  }
  return false;
}

bool CDibImage::Encode(CDibFile * file, uint32_t type)
{
  switch (type) {
    case TypeBMP: return EncodeWith<CDibImageBMP>(*this, file);
    case TypeTGA: return EncodeWith<CDibImageTGA>(*this, file);
    default:
      SetLastError("Encode: Unknown format");
      return false;
  }
}

bool CDibImage::Decode(CDibFile * file, uint32_t type)
{
  switch (type) {
    case TypeBMP: return DecodeWith<CDibImageBMP>(*this, file);
    case TypeTGA: return DecodeWith<CDibImageTGA>(*this, file);
    // Tries BMP, then rewinds to the same start for TGA; a null file ends in the failure below.
    case TypeUnknown: {
      if (file == nullptr)
        break;
      int64_t start = file->Tell();
      if (DecodeWith<CDibImageBMP>(*this, file))
        return true;
      file->Seek(start, 0);
      if (DecodeWith<CDibImageTGA>(*this, file))
        return true;
      break;
    }
  }
  SetLastError("Decode: Unknown or wrong format");
  return false;
}

bool CDibImage::EncodeToMemory(void *& buffer, int32_t & size, uint32_t type)
{
  // The buffer must be null on entry; on success it holds the encoded bytes, owned by the caller
  // and freed with free().
  if (buffer != nullptr)
    return false;
  CDibMemFile file;
  if (!file.Open() || !Encode(&file, type))
    return false;
  size = int32_t(file.Size());
  buffer = file.Detach();
  return true;
}

bool CDibImage::DecodeFromMemory(const void * buffer, uint32_t size, uint32_t type)
{
  CDibMemFile file(buffer, size);
  return Decode(&file, type);
}

} // namespace _XIMAGE_NAMESPACE
