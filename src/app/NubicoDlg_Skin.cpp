// The main window's skin: which skin file is loaded, and how the window
// dresses itself on each skin change — as a shaped window when the skin has
// a main shape, else as a skinned dialog with its standard controls.
#include "app/NubicoDlg.h"

#include "app/StatusTexts.h"
#include "gui/resource.h"
#include "phone/Settings.h"
#include "skin/lib/skin_lib.h"
#include "winframe/app.h"

#include "pbase/core/trace.h"

void CNubicoDlg::LoadSkin(const PString & name)
{
  PTRACE(6, "LoadSkin(" << name << ")");
  const std::wstring path = L"skins\\" + ToCString(name) + L".smf";
  if (SkinOpenFile(path.c_str()) || SkinOpenFile(L"skin.smf"))
    return;
  SkinOpenResource(AfxGetResourceHandle(), L"SKIN", L"SKINCRAFT");
}


LRESULT CNubicoDlg::OnSkinDataChanged(WPARAM, LPARAM)
{
  PTRACE(6, "OnSkinDataChanged()");
  shapedSkin = SkinObjectFind(L"MainShapeWindow") != nullptr;
  ShowWindow(SW_HIDE);
  SkinDetachWindow(m_hWnd);
  if (shapedSkin) {
    SkinAttachWindow(m_hWnd, L"MainShapeWindow");
    SkinSetDialogDefault(L"Dialog");
    if (Settings::Instance()->GetShowAppName()) {
      SetCaption(IDC_APP_NAME, L"Windows::Main", ToCString(Settings::Instance()->GetAppName()));
      ::ShowWindow(::GetDlgItem(m_hWnd, IDC_APP_NAME), SW_SHOWNORMAL);
    }
  }
  else {
    SkinAttachDialog(m_hWnd, L"Dialog");
    SkinSetDialogDefault(L"Dialog");
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_APP_NAME), SW_HIDE);
  }
  for (CCustomBitmap * bitmap : { &logo, &leftDecoration, &rightDecoration })
    if (bitmap->GetSafeHwnd() != nullptr)
      bitmap->ShowWindow(shapedSkin ? SW_HIDE : SW_SHOWNORMAL);
  ShowDialogSkinControls(!shapedSkin);
  ShowWindow(SW_SHOW);
  return 1;
}


LRESULT CNubicoDlg::ShowDialogSkinControls(bool show)
{
  for (int id : DialogSkinControls)
    if (HWND control = ::GetDlgItem(m_hWnd, id))
      ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  return 1;
}
