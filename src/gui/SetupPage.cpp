/*
 * Gives every setup page its shared steps and fills and applies the sound device combo boxes. A
 * page's window creation translates it and then loads its values, Apply stores them before the
 * base handling, and each command is checked against the page's notification codes to mark it
 * modified. SoundDeviceLists keeps "Default Audio Device" at index 0 of each list, device names
 * after it, and maps index 0 back to an empty stored name.
 */
#include "gui/SetupPage.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "phone/Settings.h"
#include "phone/Translator.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CSetupPage, CPropertyPage)
  ON_MESSAGE(CSetupPage::RetranslateMessage, OnRetranslate)
END_MESSAGE_MAP()

CSetupPage::CSetupPage(UINT templateId, PhoneWindow * mainWindow, std::initializer_list<UINT> modifyingCodes)
  : CPropertyPage(templateId)
  , mainWindow(mainWindow)
  , modifyingCodes(modifyingCodes)
{
}


bool CSetupPage::OnInitDialog()
{
  // The base creates the controls first; translation and loading need them.
  CPropertyPage::OnInitDialog();
  Translator::Instance()->PrepareWindow(m_hWnd, 0);
  // Texts are set before LoadSettings, so the values it loads are shown in an already translated
  // page.
  OnRetranslate(0, 0);
  LoadSettings();
  return true;
}


bool CSetupPage::OnApply()
{
  SaveSettings();
  return CPropertyPage::OnApply();
}


bool CSetupPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT code = HIWORD(wParam);
  // Example: with the page's codes holding a combo box's selection-change code, choosing another
  // entry marks the page modified; other codes only reach OnPageCommand.
  if (std::find(modifyingCodes.begin(), modifyingCodes.end(), code) != modifyingCodes.end())
    SetModified(true);
  // The control id is the low word, the notification code the high word.
  OnPageCommand(LOWORD(wParam), code);
  return CPropertyPage::OnCommand(wParam, lParam);
}


SetupEngine * CSetupPage::Engine() const
{
  // Null when the page has no main window, or when the window returns none.
  return mainWindow != nullptr ? mainWindow->GetEngine() : nullptr;
}


Settings & CSetupPage::Store()
{
  // The settings singleton is dereferenced without a check, so it must exist while pages are open.
  return *Settings::Instance();
}


void CSetupPage::Show(int id, bool show)
{
  // Ids without a control on this page are ignored, so pages may share helper calls.
  if (CWnd * control = GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}


void CSetupPage::Enable(int id, bool enable)
{
  if (CWnd * control = GetDlgItem(id))
    control->EnableWindow(enable);
}


std::wstring CSetupPage::Tr(const wchar_t * text) const
{
  return Translate(section, text);
}


void SoundDeviceLists::Load(SetupEngine & engine)
{
  if (!engine.HasSoundEndPoint())
    return;
  Fill(IDC_SETUP_PLAY_DEVICE, engine, true, Settings::Instance()->GetSoundPlayDevice());
  Fill(IDC_SETUP_RECORD_DEVICE, engine, false, Settings::Instance()->GetSoundRecordDevice());
}


void SoundDeviceLists::Fill(int id, SetupEngine & engine, bool playing, const PString & stored)
{
  // The default entry is always added first, so device names start at index 1.
  const std::wstring defaultEntry = Translate(section, L"Default Audio Device");
  page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(defaultEntry.c_str()));
  const PStringArray names = engine.GetDeviceNames(playing);
  for (PINDEX i = 0; i < names.GetSize(); ++i) {
    const std::wstring name = ToWide(names[i]);
    page.SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // Selection stays 0, the default entry, unless the stored device is the engine's current one.
  LRESULT selection = 0;
  if (stored == engine.GetCurrentDevice(playing)) {
    const std::wstring name = ToWide(stored);
    // CB_FINDSTRING with -1 searches from the first item for an item beginning with the text;
    // without a match it returns CB_ERR, and CB_SETCURSEL with that clears the selection.
    selection = page.SendDlgItemMessage(id, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
  }
  page.SendDlgItemMessage(id, CB_SETCURSEL, WPARAM(selection), 0);
}


void SoundDeviceLists::Save(SetupEngine & engine)
{
  if (!engine.HasSoundEndPoint())
    return;
  Apply(IDC_SETUP_PLAY_DEVICE, engine, true);
  Apply(IDC_SETUP_RECORD_DEVICE, engine, false);
}


void SoundDeviceLists::Apply(int id, SetupEngine & engine, bool playing)
{
  const LRESULT selection = page.SendDlgItemMessage(id, CB_GETCURSEL);
  // No selection leaves both the engine and the store untouched.
  if (selection == CB_ERR)
    return;
  PString name;
  // Index 0 leaves the name empty: the engine gets the direction's default device and the store an
  // empty name.
  if (selection != 0) {
    const LRESULT length = page.SendDlgItemMessage(id, CB_GETLBTEXTLEN, WPARAM(selection));
    // One extra character for the terminator; a negative length (CB_ERR) is clamped to zero.
    std::wstring text(size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
    page.SendDlgItemMessage(id, CB_GETLBTEXT, WPARAM(selection), reinterpret_cast<LPARAM>(&text[0]));
    name = ToPString(text.c_str());
  }
  engine.SetDevice(playing, name.IsEmpty() ? engine.GetDefaultDevice(playing) : name);
  if (playing)
    Settings::Instance()->SetSoundPlayDevice(name);
  else
    Settings::Instance()->SetSoundRecordDevice(name);
}
