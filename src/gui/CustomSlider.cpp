/*
 * A skinned level slider for the microphone or the speaker. On each skin change it looks up its
 * skin object, learns whether it is vertical, moves to the object's rectangle and shows or hides
 * itself. Painting draws an empty rendering, then copies the level's share of a full rendering
 * over it. A left click sets the level from the click position and posts it to the parent. Skin
 * notifications are registered after creation and unregistered in the destructor.
 */
#include "gui/CustomSlider.h"

#include "gui/ControlClass.h"
#include "gui/MemDC.h"

#include "skin/lib/skin_lib.h"
#include "skin/wnd/skin_messages.h"

#include <algorithm>

namespace {

const wchar_t ClassName[] = L"CustomSlider";

// A press within a tenth of either end counts as that end.
int SnapToEnds(int position, int size)
{
  // With size 200, position 185 becomes 200, position 15 becomes 0, and position 100 stays.
  if (position * 10 > size * 9)
    return size;
  if (position * 10 < size)
    return 0;
  return position;
}

} // namespace

BEGIN_MESSAGE_MAP(CustomSlider, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(SkinMsgSkinChanged, OnSkinChanged)
END_MESSAGE_MAP()

CustomSlider::CustomSlider(bool speaker, UINT notifyMessage)
  : speaker(speaker), notifyMessage(notifyMessage)
{
  RegisterControlClass(ClassName);
}


CustomSlider::~CustomSlider()
{
  // Unregisters only when a window was created.
  if (m_hWnd != nullptr)
    SkinNotifyUnregister(m_hWnd);
}


bool CustomSlider::Create(CWnd * parent)
{
  if (!CreateEx(0, ClassName, L"", WS_CHILD, CRect(), parent, 1))
    return false;
  // Registered once the handle exists; the slider starts hidden with an empty rectangle until a
  // skin change places it.
  SkinNotifyRegister(m_hWnd, SkinMsgSkinChanged);
  return true;
}


void CustomSlider::SetLevel(int newLevel)
{
  // Clamped to 0..100: 130 gives 100 and -5 gives 0.
  level = std::min(100, std::max(0, newLevel));
  if (m_hWnd != nullptr)
    Invalidate(true);
}


LRESULT CustomSlider::OnSkinChanged(WPARAM, LPARAM)
{
  const wchar_t * const names[2][3] = { { L"MicrophoneV", L"MicrophoneH", L"MicrophoneObject" },
                                        { L"SpeakerV", L"SpeakerH", L"SpeakerObject" } };
  skinObject = nullptr;
  vertical = false;
  // Names are tried in the order V, H, then Object; only the first name makes the slider vertical.
  for (int index = 0; index < 3 && skinObject == nullptr; ++index) {
    skinObject = SkinObjectFind(names[speaker ? 1 : 0][index]);
    vertical = skinObject != nullptr && index == 0;
  }
  RECT rect = {};
  // Without a rectangle from the skin, the window keeps its position.
  if (skinObject != nullptr && SkinObjectRect(skinObject, &rect, nullptr))
    MoveWindow(&rect, true);
  ShowWindow(skinObject != nullptr ? SW_SHOW : SW_HIDE);
  return 1;
}


void CustomSlider::OnPaint()
{
  if (skinObject == nullptr) {
    Default();
    return;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(client);
  // Two off-screen copies of the client area: one with the background only, one with the slider
  // drawn.
  CMemDC empty(&dc, client);
  CMemDC full(&dc, client);
  COLORREF background = 0;
  SkinObjectField(skinObject, &background);
  empty.FillSolidRect(client, background);
  full.FillSolidRect(client, background);
  SkinPartDraw(skinObject, L"Background", empty, client);
  SkinPartDraw(skinObject, L"Slider", full, client);

  // The whole empty rendering goes first; the full one then covers the level's share.
  dc.BitBlt(client.left, client.top, client.Width(), client.Height(), &empty, client.left, client.top, SRCCOPY);
  if (vertical) {
    // Vertical fills from the bottom: height 200 at level 25 copies a band of 50 ending at the
    // bottom.
    int band = client.Height() * level / 100;
    dc.BitBlt(client.left, client.bottom - band, client.Width(), band, &full, client.left, client.bottom - band,
              SRCCOPY);
  } else {
    int band = client.Width() * level / 100;
    dc.BitBlt(client.left, client.top, band, client.Height(), &full, client.left, client.top, SRCCOPY);
  }
}


BOOL CustomSlider::OnEraseBkgnd(CDC *)
{
  return TRUE;
}


void CustomSlider::OnLButtonDown(UINT, CPoint point)
{
  if (skinObject == nullptr)
    return;
  CRect client;
  GetClientRect(client);
  if (vertical) {
    int height = client.Height();
    if (height <= 0)
      return;
    // Vertical measures from the bottom: height 200 and a click at y 50 give 100 - 25 = 75.
    level = 100 - SnapToEnds(point.y, height) * 100 / height;
  } else {
    int width = client.Width();
    if (width <= 0)
      return;
    level = SnapToEnds(point.x, width) * 100 / width;
  }
  CWnd * parent = GetParent();
  if (parent != nullptr)
    parent->PostMessage(notifyMessage, speaker ? 1 : 0, level);
  Invalidate(true);
}
