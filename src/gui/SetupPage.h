// What every page of the setup sheet shares: it loads its values from the
// settings store when its window is made and stores them on Apply (OK goes
// through Apply, Cancel stores nothing, a page never opened has no window
// and is neither loaded nor stored); commands with the page's notification
// codes mark it modified; the re-translation message sets its texts again.
#pragma once

#include "gui/PhoneWindow.h"

#include "winframe/property_sheet.h"

#include <initializer_list>
#include <vector>

class Settings;

class CSetupPage : public CPropertyPage
{
  public:
    // The translator's language-changed message.
    static constexpr UINT RetranslateMessage = WM_USER + 1381;

    // The notification codes (the high word of a command's WPARAM) that mark
    // the page modified.
    CSetupPage(UINT templateId, PhoneWindow * mainWindow, std::initializer_list<UINT> modifyingCodes);

    bool OnInitDialog() override;
    // SaveSettings, then the base (OnOK); always true.
    bool OnApply() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    virtual LRESULT OnRetranslate(WPARAM, LPARAM) = 0;

  protected:
    // A page's own reaction to a command, before the base handling.
    virtual void OnPageCommand(UINT /*id*/, UINT /*code*/) { }

    // The running engine, or null.
    SetupEngine * Engine() const;
    static Settings & Store();

    bool Exists(int id) const { return GetDlgItem(id) != nullptr; }
    bool IsChecked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
    void Check(int id, bool check) { CheckDlgButton(id, check ? BST_CHECKED : BST_UNCHECKED); }
    void Show(int id, bool show);
    void Enable(int id, bool enable);
    // The text translated in the page's section.
    std::wstring Tr(const wchar_t * text) const;

    PhoneWindow * mainWindow;
    const wchar_t * section = L"";

    DECLARE_MESSAGE_MAP()

  private:
    std::vector<UINT> modifyingCodes;
};

// The device lists of the one-page settings and the Audio page: filled with
// "Default Audio Device" and the sound layer's names; applied to the engine
// and the store.
class SoundDeviceLists
{
  public:
    SoundDeviceLists(CWnd & page, const wchar_t * section) : page(page), section(section) { }

    // Fills both lists and selects the stored devices when they are the
    // engine's current ones (item 0 otherwise). Nothing without an engine
    // sound endpoint.
    void Load(SetupEngine & engine);
    // Entry 0: the engine gets the direction's default device and the store
    // an empty name; another entry: both get its text; no selection: nothing.
    void Save(SetupEngine & engine);

  private:
    void Fill(int id, SetupEngine & engine, bool playing, const PString & stored);
    void Apply(int id, SetupEngine & engine, bool playing);

    CWnd & page;
    const wchar_t * section;
};
