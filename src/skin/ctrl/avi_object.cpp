/*
 * Wraps the system's AVI file and DIB drawing libraries, which are loaded at construction and
 * called only through function pointers looked up by name. Open keeps a file and its first video
 * stream until Close or the next Open, and the frame queries read the file info saved by Open.
 * DrawFrame opens a frame reader on each call, draws one decoded frame and closes the reader
 * again. The destructor closes the clip before shutting the AVI library down and unloading both
 * libraries.
 */
#include "skin/ctrl/avi_object.h"

namespace {

// Looks an export up by name and casts it to the pointer's type through void *; a missing library
// or export leaves the pointer null.
template <typename Entry>
void Find(HMODULE module, const char * name, Entry & entry)
{
  entry = module != nullptr ? reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(module, name)))
                            : nullptr;
}

} // namespace

CAviObject::CAviObject()
  : stream(nullptr), file(nullptr), info{}, aviLibrary(LoadLibraryW(L"avifil32.dll")),
    drawLibrary(LoadLibraryW(L"msvfw32.dll")), drawDib(nullptr)
{
  Find(drawLibrary, "DrawDibOpen", drawDibOpen);
  Find(drawLibrary, "DrawDibDraw", drawDibDraw);
  Find(drawLibrary, "DrawDibClose", drawDibClose);
  Find(aviLibrary, "AVIFileInit", fileInit);
  Find(aviLibrary, "AVIFileExit", fileExit);
  Find(aviLibrary, "AVIFileGetStream", fileGetStream);
  Find(aviLibrary, "AVIStreamGetFrameOpen", getFrameOpen);
  Find(aviLibrary, "AVIStreamGetFrame", getFrame);
  Find(aviLibrary, "AVIStreamGetFrameClose", getFrameClose);
  Find(aviLibrary, "AVIStreamStart", streamStart);
  Find(aviLibrary, "AVIFileRelease", fileRelease);
  Find(aviLibrary, "AVIStreamLength", streamLength);
  Find(aviLibrary, "AVIFileOpenW", fileOpen);
  Find(aviLibrary, "AVIFileInfoW", fileInfo);
  // AVIFileInit runs only when it was found; a missing init is not reported, and IsReady does not
  // check it.
  if (fileInit != nullptr)
    fileInit();
}

CAviObject::~CAviObject()
{
  // Close runs first, so the file and stream are released while the AVI library is still
  // initialised and loaded. FreeLibrary comes last because every function pointer points into
  // those modules.
  Close();
  if (drawDib != nullptr && drawDibClose != nullptr)
    drawDibClose(drawDib);
  if (fileExit != nullptr)
    fileExit();
  if (aviLibrary != nullptr)
    FreeLibrary(aviLibrary);
  if (drawLibrary != nullptr)
    FreeLibrary(drawLibrary);
}

bool CAviObject::IsReady() const
{
  // Requires every function that Open and DrawFrame use; AVIFileInit, AVIFileExit and DrawDibClose
  // are optional.
  return aviLibrary != nullptr && drawLibrary != nullptr && fileOpen != nullptr && fileInfo != nullptr &&
         fileGetStream != nullptr && fileRelease != nullptr && getFrameOpen != nullptr && getFrame != nullptr &&
         getFrameClose != nullptr && streamStart != nullptr && streamLength != nullptr &&
         drawDibOpen != nullptr && drawDibDraw != nullptr;
}

int CAviObject::Open(const wchar_t * path)
{
  if (!IsReady())
    return 0;
  // Any earlier clip is released before the new one is opened.
  Close();
  if (fileOpen(&file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) {
    // Reset, so that Close and IsOpen see no file.
    file = nullptr;
    return 0;
  }
  if (fileInfo(file, &info, sizeof info) != 0 || fileGetStream(file, &stream, streamtypeVIDEO, 0) != 0) {
    // Close releases the opened file and resets the saved info.
    Close();
    return 0;
  }
  return 1;
}

void CAviObject::Close()
{
  // The stream holds a reference of its own on the file.
  if (stream != nullptr)
    stream->Release();
  if (file != nullptr)
    fileRelease(file);
  stream = nullptr;
  file = nullptr;
  info = AVIFILEINFOW{};
}

long CAviObject::GetFrameCount() const
{
  return file != nullptr && stream != nullptr ? streamLength(stream) : -1;
}

long CAviObject::GetRate() const
{
  // Integer division: a rate of 30000 over a scale of 1001 gives 29, and a zero scale gives 0.
  return info.dwScale != 0 ? long(info.dwRate / info.dwScale) : 0;
}

DWORD CAviObject::GetFramePeriod() const
{
  long rate = GetRate();
  // For example, 29 frames a second gives 1000 / 29 = 34 ms.
  if (rate > 0)
    return DWORD(1000 / rate);
  // Slower than a frame a second: each frame for its own duration.
  if (info.dwRate == 0)
    return 1000;
  // A rate of 1 and a scale of 2 give 2 * 1000 / 1 = 2000 ms; the result is held between 1 and
  // 60000 ms.
  ULONGLONG period = ULONGLONG(info.dwScale) * 1000 / info.dwRate;
  return period > 60000 ? 60000 : period < 1 ? 1 : DWORD(period);
}

int CAviObject::GetWidth() const
{
  return int(info.dwWidth);
}

int CAviObject::GetHeight() const
{
  return int(info.dwHeight);
}

int CAviObject::DrawFrame(HDC dc, long index)
{
  if (file == nullptr || stream == nullptr)
    return 0;
  // A reader that cannot be opened still returns 1, so the frame is skipped without being
  // reported.
  PGETFRAME reader = getFrameOpen(stream, nullptr);
  if (reader == nullptr)
    return 1;
  // The index counts from the stream's first frame, not from zero.
  auto * header = static_cast<BITMAPINFOHEADER *>(getFrame(reader, streamStart(stream) + index));
  if (header != nullptr) {
    // The DrawDib handle is made on the first draw and kept until destruction.
    if (drawDib == nullptr)
      drawDib = drawDibOpen();
    // The colour table size is biClrUsed when set, else 2 to the power of the bit count for 8 bits
    // or fewer, else none; BI_BITFIELDS means three masks instead. An 8-bit frame with biClrUsed 0
    // has its pixels biSize + 256 * 4 bytes past the header.
    DWORD colors = header->biClrUsed != 0 ? header->biClrUsed : header->biBitCount <= 8 ? 1u << header->biBitCount : 0;
    if (header->biCompression == BI_BITFIELDS)
      colors = 3;
    auto * bits = reinterpret_cast<BYTE *>(header) + header->biSize + colors * sizeof(RGBQUAD);
    drawDibDraw(drawDib, dc, 0, 0, GetWidth(), GetHeight(), header, bits, 0, 0, -1, -1, 0);
  }
  getFrameClose(reader);
  return 1;
}
