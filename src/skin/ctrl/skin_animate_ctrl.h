// A skinned animation control: opens, plays and stops AVI clips itself,
// drawing the frames on a thread of its own over the skin's background or
// the background of the window behind it.
#pragma once

#include "skin/ctrl/avi_object.h"
#include "skin/ctrl/skin_control.h"
#include "skin/ctrl/temp_clip_file.h"

#include <memory>

class CSkinAnimateCtrl : public CSkinControl
{
  public:
    explicit CSkinAnimateCtrl(CSkinWnd * owner);
    ~CSkinAnimateCtrl() override;

    // Null (the control stays the system's) without the AVI libraries.
    WNDPROC Attach(HWND window) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The messages' own operations: a clip from a file or an "AVI" resource
    // (a null name closes), a frame range played a number of times (-1 and 0
    // without end), stopping.
    LRESULT Open(HINSTANCE module, const wchar_t * name);
    LRESULT Play(int repeat, LPARAM range);
    LRESULT Stop();

    void DrawFrame(HDC dc, int frame);
    void PaintCurrentFrame();

    bool IsPlaying() const { return playing != 0; }
    int GetCurrentFrame() const { return currentFrame; }
    HANDLE GetPlaybackThread() const { return thread; }

  private:
    void Start();
    void CloseClip();
    // Moves to the next frame; false at the end of the last pass.
    bool Advance(int & passes);
    void Notify(WORD code);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    // Waits for the playback thread to end, answering the messages it sends
    // this thread meanwhile.
    void WaitForThread();
    static DWORD WINAPI PlaybackThread(void * object);

    DWORD controlId;
    HANDLE thread;
    HANDLE stopEvent;
    volatile LONG playing;
    int repeatCount;
    int16_t firstFrame;
    int16_t lastFrame;
    volatile int16_t currentFrame;
    // The file copy of a resource clip: the AVI library keeps the file open
    // while the clip is, so the copy goes when the clip is closed.
    std::unique_ptr<CTempClipFile> resourceCopy;
    CAviObject clip;
    DWORD savedStyle;
};
