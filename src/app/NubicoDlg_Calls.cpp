// The main window's call controls: Call and Cancel, the dial pad and typed
// digits, dialling with its recent numbers, and the two volume controls.
// They read the engine's call state and post requests; they never touch the
// call stack.
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/ProgramEntry.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "phone/engine/MyTelManager.h"
#include "phone/engine/PhoneApiMessages.h"

#include "pbaseex/MsgQueue/msgqueuetomfc.h"

#include <cwctype>

namespace {

// Removes leading and trailing whitespace. Text made only of whitespace becomes empty.
std::wstring Trimmed(const std::wstring & text)
{
  size_t first = 0, last = text.size();
  while (first < last && std::iswspace(text[first]))
    ++first;
  while (last > first && std::iswspace(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

} // namespace

void CNubicoDlg::OnCallButton()
{
  const int state = engine->GetCallState();
  // An incoming call is answered whatever the number box holds.
  if (state == MyTelManager::CallIncoming) {
    PostToEngine(new CallMsg(CallMsg::AnswerCall, PString()));
    return;
  }
  const std::wstring text = Trimmed(NumberBoxText());
  // During a call, each character of the box is sent as a tone through PressKey and the box is
  // then emptied.
  if (state == MyTelManager::CallConnected) {
    for (char digit : std::string(static_cast<const char *>(ToPString(text))))
      PressKey(digit);
    SetNumberBoxText(std::wstring());
  }
  else if (text.empty() && NumberBoxEntries() > 0) {
    ::SendMessageW(NumberBox(), CB_SETCURSEL, 0, 0);
  }
  else {
    MakeCall(ToPString(text));
    SetNumberBoxText(std::wstring());
  }
}


void CNubicoDlg::OnCancelButton()
{
  const std::wstring text = NumberBoxText();
  // When idle, the first press empties a non-empty box and refocuses it. With the box empty, it
  // clears all calls.
  if (engine->IsIdle()) {
    if (!text.empty()) {
      SetNumberBoxText(std::wstring());
      ::SetFocus(NumberBox());
    }
    else {
      PostToEngine(new CallMsg(CallMsg::ClearAllCalls, PString()));
    }
  }
  // Independently of the idle step, an incoming call is rejected and an active call is cleared.
  if (engine->GetCallState() == MyTelManager::CallIncoming)
    PostToEngine(new CallMsg(CallMsg::RejectCall, PString()));
  else if (engine->IsInCall())
    PostToEngine(new CallMsg(CallMsg::ClearAllCalls, PString()));
}


void CNubicoDlg::MakeCall(const PString & number)
{
  // The dialled number is stored as typed, even when normalising leaves nothing to call.
  SetDialledNumber(number);
  const PString normal = NormaliseDialNumber(number);
  if (normal.IsEmpty())
    return;
  // The window posts itself a proceeding state, so the display changes before the engine reports
  // back.
  guiQueue->PostMsg(new GuiCallStateMessage(PString(), MyTelManager::CallProceeding, normal, 0, 0, PString()));
  PostToEngine(new CallMsg(CallMsg::MakeCall, normal));

  const HWND box = NumberBox();
  const std::wstring typed = ToCString(number);
  // The typed text goes to the top of the list unless it is already there. Example: with a maximum
  // of 10 and 11 entries, index 10 is deleted. A negative maximum keeps all entries.
  if (NumberBoxEntries() == 0 || NumberBoxEntry(0) != typed) {
    ::SendMessageW(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    const int max = Settings::Instance()->GetMaxRecentCalls();
    while (max >= 0 && NumberBoxEntries() > max)
      ::SendMessageW(box, CB_DELETESTRING, static_cast<WPARAM>(max), 0);
  }
  // The history keeps the number as typed, not the normalised one.
  callHistory->AddRecord(ToPString(DialedCallsGroup), new CCallRecord(number, number, PTime(), PTimeInterval(0)));
}


void CNubicoDlg::SendDTMF(char digit)
{
  if (!IsDialCharacter(PString(digit)) || digit == '\0')
    return;
  // The local tone always plays; the tone goes to the engine only when the engine is not idle.
  engine->PlayLocalDTMF(PString(digit));
  if (!engine->IsIdle())
    PostToEngine(new SendDTMFMsg(digit));
}


void CNubicoDlg::PressKey(char digit)
{
  SendDTMF(digit);
  const HWND box = NumberBox();
  DWORD start = 0, end = 0;
  // Without an edit selection the key is not inserted, though its tone has already been sent.
  if (::SendMessageW(box, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)) ==
      CB_ERR)
    return;
  std::wstring text = NumberBoxText();
  start = std::min<DWORD>(start, static_cast<DWORD>(text.size()));
  end = std::max<DWORD>(start, std::min<DWORD>(end, static_cast<DWORD>(text.size())));
  // The digit replaces the selection, which is clamped to the text. Example: text "123" with
  // selection 1 to 2 becomes "1", the digit, then "3", with the caret at 2.
  text = text.substr(0, start) + static_cast<wchar_t>(digit) + text.substr(end);
  SetNumberBoxText(text);
  ::SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(start + 1, start + 1));
}


void CNubicoDlg::OnDialPad(UINT id)
{
  static const char digits[] = "0123456789";
  // The digit is the id's offset from IDC_DIGIT0.
  if (id >= IDC_DIGIT0 && id <= 50009)
    PressKey(digits[id - IDC_DIGIT0]);
  else if (id == IDC_STAR)
    PressKey('*');
  else if (id == IDC_HASH)
    PressKey('#');
}


void CNubicoDlg::EnableDialButtons(bool enable)
{
  // A shaped skin draws the dial pad itself, so nothing is enabled or disabled here. Buttons
  // missing from the dialog are skipped.
  if (shapedSkin)
    return;
  static const int buttons[] = { 50000, 50001, 50002, 50003, 50004, 50005, 50006, 50007,
                                 50008, 50009, IDC_STAR, IDC_HASH, IDC_CALL, IDC_CANCEL_CALL };
  for (int id : buttons)
    if (HWND button = ::GetDlgItem(m_hWnd, id))
      ::EnableWindow(button, enable);
}


void CNubicoDlg::OnVScroll(UINT code, UINT position, CWnd * scrollBar)
{
  const int id = scrollBar != nullptr ? scrollBar->GetDlgCtrlID() : 0;
  if (id == IDC_MICROPHONE_VOLUME || id == IDC_SPEAKER_VOLUME) {
    PScopedLock lock(mixerLock);
    CSliderCtrl & slider = id == IDC_SPEAKER_VOLUME ? speakerSlider : microphoneSlider;
    CMixer & mixer = id == IDC_SPEAKER_VOLUME ? speakerMixer : microphoneMixer;
    // Vertical sliders are inverted. Example: with a range of 0 to 65535, position 0 (the top)
    // sets volume 65535.
    mixer.SetVolume(static_cast<DWORD>(slider.GetRangeMax() - slider.GetPos()));
  }
  CDialog::OnVScroll(code, position, scrollBar);
}


LRESULT CNubicoDlg::OnVolumeMessage(WPARAM kind, LPARAM position)
{
  PScopedLock lock(mixerLock);
  const bool speaker = kind != 0;
  const uint32_t minimum = speaker ? speakerMinimum : microphoneMinimum;
  const uint32_t maximum = speaker ? speakerMaximum : microphoneMaximum;
  // Maps the percentage onto the mixer's range. Example: 50 with a range of 0 to 65535 gives
  // 3276750 / 100 = 32767. A non-zero kind means the speaker.
  const uint32_t volume = static_cast<uint32_t>(position) * (maximum - minimum) / 100 + minimum;
  (speaker ? speakerMixer : microphoneMixer).SetVolume(volume);
  return 0;
}


LRESULT CNubicoDlg::OnMixerChange(WPARAM, LPARAM)
{
  // Mixer notifications are ignored once closing has begun.
  if (closing)
    return 0;
  PScopedLock lock(mixerLock);
  ShowPlayVolume(speakerMixer.GetVolume());
  ShowRecordVolume(microphoneMixer.GetVolume());
  return 0;
}


void CNubicoDlg::SetPlayVolumeRange(DWORD minimum, DWORD maximum)
{
  // The range is stored even before the slider has a window, so later percentage conversions can
  // use it.
  speakerMinimum = minimum;
  speakerMaximum = maximum;
  if (speakerSlider.GetSafeHwnd() != nullptr)
    speakerSlider.SetRange(static_cast<int>(minimum), static_cast<int>(maximum), false);
}


void CNubicoDlg::SetRecordVolumeRange(DWORD minimum, DWORD maximum)
{
  microphoneMinimum = minimum;
  microphoneMaximum = maximum;
  if (microphoneSlider.GetSafeHwnd() != nullptr)
    microphoneSlider.SetRange(static_cast<int>(minimum), static_cast<int>(maximum), false);
}


namespace {

void ShowVolume(bool custom, CustomSlider & customSlider, CSliderCtrl & slider, DWORD minimum, DWORD maximum,
                DWORD volume)
{
  if (custom) {
    // An empty range is skipped to avoid dividing by zero. Example: 32767 in a range of 0 to 65535
    // shows 3276700 / 65535 = 49.
    if (maximum != minimum)
      customSlider.SetLevel(static_cast<int>((volume - minimum) * 100u / (maximum - minimum)));
  }
  else if (slider.GetSafeHwnd() != nullptr) {
    // The slider is inverted to match OnVScroll, and its position is set only once it has a
    // window.
    slider.SetPos(static_cast<int>(maximum - volume));
  }
}

} // namespace

void CNubicoDlg::ShowPlayVolume(DWORD volume)
{
  ShowVolume(shapedSkin, speakerCustomSlider, speakerSlider, speakerMinimum, speakerMaximum, volume);
}


void CNubicoDlg::ShowRecordVolume(DWORD volume)
{
  ShowVolume(shapedSkin, microphoneCustomSlider, microphoneSlider, microphoneMinimum, microphoneMaximum, volume);
}
