// The quick-dial editor: a modal dialog in which entries are added,
// replaced and deleted. It keeps nothing in memory: the list, the number
// shown for a selection and each change go through the store.
#pragma once

#include "winframe/dialog.h"

#include <string>

class CQuickDialEditDialog : public CDialog
{
  public:
    static constexpr UINT RetranslateMessage = WM_USER + 1381;

    CQuickDialEditDialog();

    bool OnInitDialog() override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnRetranslate(WPARAM, LPARAM);

    // Fills the list with the shown titles and empties the three fields.
    void LoadList();

  protected:
    // A message box of the type; its answer.
    virtual int Ask(const std::wstring & text, UINT type);

    DECLARE_MESSAGE_MAP()

  private:
    void SetTexts();
    void ShowSelected();
    void Add(const std::wstring & title, const std::wstring & number);
    void Replace(const std::wstring & title, const std::wstring & number, const std::wstring & selected);
    void Delete(const std::wstring & title, const std::wstring & selected);
};
