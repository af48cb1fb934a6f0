/*
 * A skinned animation control that plays a clip on a worker thread. Open loads the clip from a
 * file or a copy of a resource; Play sets the frame range and repeat count; Start launches
 * PlaybackThread, which paints one frame per frame period until stopEvent is set or the passes run
 * out. Stop signals the event and waits, answering sent messages, and the two threads share the
 * playing flag. While nothing plays, WM_PAINT draws the current frame. The parent learns of starts
 * and stops through WM_COMMAND.
 */
#include "skin/ctrl/skin_animate_ctrl.h"

#include "skin/ctrl/control_border.h"
#include "skin/data/bar_data.h"
#include "skin/draw/bitmap_dc.h"
#include "skin/draw/skin_draw.h"
#include "skin/wnd/skin_messages.h"

CSkinAnimateCtrl::CSkinAnimateCtrl(CSkinWnd * owner)
  : CSkinControl(owner, SkinKindAnimate), controlId(0), thread(nullptr),
    stopEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)), playing(0), repeatCount(-1), firstFrame(0),
    lastFrame(-1), currentFrame(0), savedStyle(0)
{
}

CSkinAnimateCtrl::~CSkinAnimateCtrl()
{
  // The thread waits on stopEvent and uses this object, so it is ended before the handle is
  // closed.
  SetEvent(stopEvent);
  WaitForThread();
  CloseHandle(stopEvent);
}

WNDPROC CSkinAnimateCtrl::Attach(HWND handle)
{
  if (!clip.IsReady())
    return nullptr;
  // The style is read once here; later style changes don't reach Open or DrawFrame.
  savedStyle = DWORD(GetWindowLongW(handle, GWL_STYLE));
  controlId = DWORD(GetWindowLongW(handle, GWL_ID));
  return CSkinControl::Attach(handle);
}

void CSkinAnimateCtrl::WaitForThread()
{
  if (thread == nullptr)
    return;
  // The thread may be sending this thread a background request: answer
  // sent messages while waiting, or both would wait for ever.
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(thread);
  thread = nullptr;
}

void CSkinAnimateCtrl::Notify(WORD code)
{
  SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(LOWORD(controlId), code),
               reinterpret_cast<LPARAM>(window));
}

LRESULT CSkinAnimateCtrl::Open(HINSTANCE module, const wchar_t * name)
{
  // A null module means the window's own instance.
  if (module == nullptr)
    module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  // A new clip (or none) ends the playback of the one open.
  Stop();
  CloseClip();
  if (name == nullptr)
    return 1;
  // A resource ID always goes through a temporary copy; a string is first tried as a file path and
  // then as a resource name.
  if (IS_INTRESOURCE(name) || !clip.Open(name)) {
    resourceCopy.reset(new CTempClipFile(module, name, L"AVI", L"AVI"));
    if (resourceCopy->GetPath() == nullptr || !clip.Open(resourceCopy->GetPath())) {
      resourceCopy.reset();
      return 0;
    }
  }
  firstFrame = 0;
  lastFrame = -1;
  repeatCount = -1;
  currentFrame = 0;
  // Without ACS_CENTER the window takes the clip's size.
  if (!(savedStyle & ACS_CENTER))
    SetWindowPos(window, nullptr, 0, 0, clip.GetWidth(), clip.GetHeight(), SWP_NOZORDER | SWP_NOMOVE);
  if (savedStyle & ACS_AUTOPLAY)
    Start();
  else
    InvalidateRect(window, nullptr, FALSE);
  return 1;
}

void CSkinAnimateCtrl::CloseClip()
{
  clip.Close();
  resourceCopy.reset();
}

LRESULT CSkinAnimateCtrl::Play(int repeat, LPARAM range)
{
  Stop();
  repeatCount = repeat;
  // The two halves are signed 16-bit values: a low word of 5 and a high word of 0xFFFF play from
  // frame 5 to the end.
  int16_t first = int16_t(LOWORD(range)), last = int16_t(HIWORD(range));
  firstFrame = first < 0 ? 0 : first;
  long count = clip.GetFrameCount();
  lastFrame = last >= count ? int16_t(count - 1) : last;
  currentFrame = firstFrame;
  Start();
  return 1;
}

void CSkinAnimateCtrl::Start()
{
  if (playing || !clip.IsOpen())
    return;
  // Clears a stale stop signal so the new thread doesn't end at once. playing is set first because
  // the thread clears it when it finishes.
  ResetEvent(stopEvent);
  playing = 1;
  thread = CreateThread(nullptr, 0, PlaybackThread, this, 0, nullptr);
  if (thread == nullptr) {
    playing = 0;
    return;
  }
  Notify(ACN_START);
}

LRESULT CSkinAnimateCtrl::Stop()
{
  if (!playing) {
    // A thread that ended on its own at the end of the last pass.
    WaitForThread();
    return 1;
  }
  playing = 0;
  SetEvent(stopEvent);
  WaitForThread();
  Notify(ACN_STOP);
  return 1;
}

bool CSkinAnimateCtrl::Advance(int & passes)
{
  currentFrame = int16_t(currentFrame + 1);
  int end = lastFrame == -1 ? int(clip.GetFrameCount() - 1) : lastFrame;
  if (currentFrame <= end)
    return true;
  // Returns false once repeatCount passes are done and leaves the last frame showing: with frames
  // 0..9 and a repeat of 2, it stops after the second frame 9.
  if (repeatCount != -1 && ++passes == repeatCount) {
    currentFrame = int16_t(end);
    return false;
  }
  currentFrame = firstFrame;
  return true;
}

DWORD WINAPI CSkinAnimateCtrl::PlaybackThread(void * object)
{
  auto * control = static_cast<CSkinAnimateCtrl *>(object);
  DWORD period = control->clip.GetFramePeriod();
  int passes = 0;
  // Each frame is drawn after one frame period has passed, so a signal on stopEvent ends the
  // thread between frames.
  while (WaitForSingleObject(control->stopEvent, period) == WAIT_TIMEOUT) {
    control->PaintCurrentFrame();
    if (!control->Advance(passes)) {
      // The handle stays with the control, which closes it once it knows
      // the thread has ended.
      control->playing = 0;
      break;
    }
  }
  return 0;
}

void CSkinAnimateCtrl::PaintCurrentFrame()
{
  HDC dc = ::GetDC(window);
  DrawFrame(dc, currentFrame);
  ::ReleaseDC(window, dc);
}

namespace {

// One direction of a frame placed in the client: centred when narrower,
// cut evenly on both sides when wider.
void PlaceCentered(int frame, int client, int & destination, int & source, int & size)
{
  if (frame <= client) {
    // A frame of 100 in a client of 60 gives destination 0, source 20 and size 60.
    destination = (client - frame) / 2;
    source = 0;
    size = frame;
  }
  else {
    destination = 0;
    source = (frame - client) / 2;
    size = client;
  }
}

} // namespace

void CSkinAnimateCtrl::DrawFrame(HDC dc, int frame)
{
  RECT client = {};
  GetClientRect(window, &client);
  int frameWidth = clip.GetWidth(), frameHeight = clip.GetHeight();
  // An empty client draws nothing. The picture is at least 1x1.
  if (client.right <= 0 || client.bottom <= 0)
    return;
  CBitmapDC picture(dc, frameWidth > 0 ? frameWidth : 1, frameHeight > 0 ? frameHeight : 1);
  clip.DrawFrame(picture, frame);
  // Without ACS_CENTER the frame sits at the top left at full size.
  int x = 0, y = 0, sourceX = 0, sourceY = 0, width = frameWidth, height = frameHeight;
  if (savedStyle & ACS_CENTER) {
    PlaceCentered(frameWidth, client.right, x, sourceX, width);
    PlaceCentered(frameHeight, client.bottom, y, sourceY, height);
  }
  CBitmapDC canvas(dc, client.right, client.bottom);
  if (savedStyle & ACS_TRANSPARENT) {
    PaintBackgroundWindow(canvas);
    // The frame's top-left pixel is the transparent colour.
    SkinDrawTransparentStretch(canvas, x, y, width, height, picture, sourceX, sourceY, width, height,
                               GetPixel(picture, 0, 0));
  }
  else {
    auto * data = dynamic_cast<CAnimateCtrlSkinData *>(skinData);
    if (data != nullptr) {
      SkinDrawImagePart(data->GetOwner(), canvas, client, data->backgroundImage, data->color1, true, false);
    }
    else {
      HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
      FillRect(canvas, &client, face);
    }
    BitBlt(canvas, x, y, width, height, picture, sourceX, sourceY, SRCCOPY);
  }
  // The frame is put together in canvas, and the window receives it in a single blit.
  BitBlt(dc, 0, 0, client.right, client.bottom, canvas, 0, 0, SRCCOPY);
}

LRESULT CSkinAnimateCtrl::OnNcPaint(WPARAM wParam, LPARAM lParam)
{
  auto * data = dynamic_cast<CControlSkinData *>(skinData);
  // Without skin data, or with an empty background, the base procedure paints the frame.
  if (data == nullptr || SkinImagePartIsEmpty(data->background))
    return CSkinWnd::WindowProc(WM_NCPAINT, wParam, lParam);
  SkinPaintControlBorder(window, *data, [](WPARAM) { return LRESULT(0); });
  return 0;
}

LRESULT CSkinAnimateCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_DESTROY:
      // Playback ends before the window goes, because the thread paints into it.
      Stop();
      CloseClip();
      break;
    case WM_PAINT:
      // While playing, the thread paints the frames, so WM_PAINT goes to the base.
      if (!playing) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        DrawFrame(dc, currentFrame);
        EndPaint(window, &paint);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      PaintBackgroundWindow(reinterpret_cast<HDC>(wParam));
      return 1;
    case WM_NCPAINT:
      return OnNcPaint(wParam, lParam);
    case WM_UPDATEUISTATE:
      return 0;
    case ACM_PLAY:
      return Play(int(wParam), lParam);
    case ACM_STOP:
      return Stop();
    case ACM_OPENW:
      return Open(reinterpret_cast<HINSTANCE>(wParam), reinterpret_cast<const wchar_t *>(lParam));
    default:
      break;
  }
  return CSkinWnd::WindowProc(message, wParam, lParam);
}
