// An AVI clip read through the system's AVI file library and drawn with its
// DIB drawing library. Both are loaded when the object is made: a system
// without them has no clips (IsReady is false) and nothing else fails.
#pragma once

#include "pbase/core/platform.h"

#include <vfw.h>

class CAviObject
{
  public:
    CAviObject();
    virtual ~CAviObject();

    CAviObject(const CAviObject &) = delete;
    CAviObject & operator=(const CAviObject &) = delete;

    bool IsReady() const;
    // Opens the file's first video stream; 1 on success.
    int Open(const wchar_t * path);
    void Close();
    bool IsOpen() const { return file != nullptr; }
    // The number of frames, or -1 without an open stream.
    long GetFrameCount() const;
    // Whole frames per second (0 for a clip slower than one a second).
    long GetRate() const;
    // How long a frame stays, in milliseconds (at least one).
    DWORD GetFramePeriod() const;
    int GetWidth() const;
    int GetHeight() const;
    // Draws the frame at the DC's origin in the clip's size; 0 without a clip.
    int DrawFrame(HDC dc, long index);

  private:
    PAVISTREAM stream;
    PAVIFILE file;
    AVIFILEINFOW info;
    HMODULE aviLibrary;
    HMODULE drawLibrary;
    HDRAWDIB drawDib;

    decltype(&AVIFileInit) fileInit;
    decltype(&AVIFileExit) fileExit;
    decltype(&AVIFileGetStream) fileGetStream;
    decltype(&AVIStreamGetFrameOpen) getFrameOpen;
    decltype(&AVIStreamGetFrame) getFrame;
    decltype(&AVIStreamGetFrameClose) getFrameClose;
    decltype(&AVIStreamStart) streamStart;
    decltype(&AVIFileRelease) fileRelease;
    decltype(&AVIStreamLength) streamLength;
    decltype(&AVIFileOpenW) fileOpen;
    decltype(&AVIFileInfoW) fileInfo;
    decltype(&DrawDibOpen) drawDibOpen;
    decltype(&DrawDibDraw) drawDibDraw;
    decltype(&DrawDibClose) drawDibClose;
};
