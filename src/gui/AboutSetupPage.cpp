/*
 * Fills the About tab: the brand line and contact text are read from the settings and translated,
 * the link control is bound to its dialog item, and the main icon is drawn in a child control laid
 * over the placeholder item's rectangle.
 */
#include "gui/AboutSetupPage.h"

#include "gui/DialogTexts.h"
#include "gui/SetupIds.h"
#include "gui/resource.h"
#include "phone/Settings.h"

#include "winframe/data_exchange.h"

CAboutSetupPage::CAboutSetupPage(PhoneWindow * mainWindow)
  : CSetupPage(IDD_ABOUT_SETUP, mainWindow, {})
  , icon(L"")
{
  section = L"Settings::About";
}


void CAboutSetupPage::DoDataExchange(CDataExchange * exchange)
{
  CSetupPage::DoDataExchange(exchange);
  // Attaches the CHyperLink member to the IDC_ABOUT_LINK item.
  DDX_Control(exchange, IDC_ABOUT_LINK, link);
}


LRESULT CAboutSetupPage::OnRetranslate(WPARAM, LPARAM)
{
  Settings & store = Store();
  // Company and application names are translated separately, then joined by spaces with the fixed
  // Version: "A", "B" and "2.4.517" give "A B 2.4.517".
  const std::wstring application = Tr(ToWide(store.GetCompanyName()).c_str()) + L" " +
                                   Tr(ToWide(store.GetAppName()).c_str()) + L" " + Version;
  SetDlgItemText(IDC_ABOUT_APPLICATION, application.c_str());
  SetDlgItemText(IDC_ABOUT_CONTACT, Tr(ToWide(store.GetContactDetails()).c_str()).c_str());
  SetDlgItemText(IDC_ABOUT_LINK, ToWide(store.GetContactUrl()).c_str());
  return 0;
}


void CAboutSetupPage::LoadSettings()
{
  CWnd * placeholder = GetDlgItem(IDC_ABOUT_ICON);
  if (placeholder == nullptr)
    return;
  CRect rect;
  placeholder->GetWindowRect(rect);
  // The placeholder's rectangle comes in screen coordinates and is converted to this page's client
  // coordinates, where the child is placed.
  ScreenToClient(rect);
  // The icon window is created once, so a later LoadSettings only reloads the picture.
  if (icon.GetSafeHwnd() == nullptr)
    icon.Create(this, rect, true);
  // Sizes 48, 32 and 16 are tried in that order and the first load that succeeds ends the loop; if
  // none succeeds, the control keeps what it showed.
  for (int size : { 48, 32, 16 }) {
    if (icon.LoadIconResource(IDR_MAINFRAME, size, size))
      break;
  }
}
