/*
 * Puts property pages and a modal property sheet over the system's property-sheet control. Each
 * page fills a PROPSHEETPAGEW that points back at the page object and arms the creation hook when
 * the system is about to make the page's window. The sheet collects pages and, in DoModal, creates
 * the system's sheet as modeless so it can run its own modal loop. It ends that loop once the
 * system has no current page. Page notifications are turned into the virtual calls OnSetActive,
 * OnKillActive, OnApply, OnReset and OnQueryCancel, whose answers go back in the form the sheet
 * expects.
 */
#include "winframe/property_sheet.h"

#include "winframe/app.h"
#include "winframe/trace.h"
#include "winframe/window_registry.h"

namespace {

INT_PTR CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // As for dialogs: attached here only when the creation hook missed it.
  if (message == WM_INITDIALOG && CWnd::FromHandlePermanent(window) == nullptr && lParam != 0) {
    // The message's lParam points at the page's PROPSHEETPAGEW, whose own lParam holds the page
    // object set in InitPage.
    CPropertyPage & page = *reinterpret_cast<CPropertyPage *>(reinterpret_cast<PROPSHEETPAGEW *>(lParam)->lParam);
    if (winframe::WindowAccess::AttachDuringCreate(page, window))
      return winframe::WindowAccess::Dispatch(page, message, wParam, lParam);
  }
  return FALSE;
}

std::wstring LoadText(UINT id)
{
  const wchar_t * text = nullptr;
  // A buffer length of 0 makes LoadStringW store a read-only pointer into the resource, which is
  // not null-terminated, so the returned length bounds the copy.
  const int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<wchar_t *>(&text), 0);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

} // namespace

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId)
  : CDialog(templateId)
{
  // InitPage overwrites dwFlags, so it must run before the flags below are added.
  InitPage();
  m_psp.hInstance = AfxGetResourceHandle();
  m_psp.pszTemplate = MAKEINTRESOURCEW(templateId);
  if (captionId != 0) {
    m_psp.dwFlags |= PSP_USETITLE;
    // The title is passed as a string resource identifier, which the system loads itself.
    m_psp.pszTitle = MAKEINTRESOURCEW(captionId);
  }
}


CPropertyPage::CPropertyPage(const DLGTEMPLATE * dialogTemplate)
  : CDialog(dialogTemplate)
{
  InitPage();
  m_psp.dwFlags |= PSP_DLGINDIRECT;
  m_psp.pResource = dialogTemplate;
}


void CPropertyPage::InitPage()
{
  m_psp.dwSize = sizeof(m_psp);
  m_psp.dwFlags = PSP_USECALLBACK;
  m_psp.pfnDlgProc = &PageProcedure;
  m_psp.pfnCallback = &PageCallback;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
}


UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGEW * page)
{
  // The page's window is made right after this: the sheet's creation hook
  // attaches it to the object.
  if (message == PSPCB_CREATE)
    winframe::ArmCreation(reinterpret_cast<CPropertyPage *>(page->lParam));
  // Returning nonzero lets the system go on and create the page.
  return 1;
}


void CPropertyPage::SetModified(bool changed)
{
  // The page's parent window is the sheet; PSM_CHANGED enables its Apply button and PSM_UNCHANGED
  // reverts that for this page.
  HWND sheet = ::GetParent(m_hWnd);
  if (sheet != nullptr)
    ::SendMessageW(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}


bool CPropertyPage::OnApply()
{
  OnOK();
  return true;
}


bool CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  const NMHDR * header = reinterpret_cast<const NMHDR *>(lParam);
  bool handled = true;
  // A null header is looked up as code 0, so it falls through to CDialog's handling.
  switch (header != nullptr ? header->code : 0) {
    case PSN_SETACTIVE:
      *result = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      *result = OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      break;
    case PSN_RESET:
      OnReset();
      *result = 0;
      break;
    case PSN_QUERYCANCEL:
      *result = OnQueryCancel() ? FALSE : TRUE;
      break;
    default:
      handled = false;
  }
  if (!handled)
    return CDialog::OnNotify(wParam, lParam, result);
  // The sheet may read the answer from the dialog's result as well.
  ::SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, *result);
  return true;
}


CPropertySheet::CPropertySheet(UINT captionId, CWnd * parent, UINT selectPage)
  : captionId(captionId)
  , parentWindow(parent)
  , startPage(selectPage)
{
}


CPropertySheet::CPropertySheet(const wchar_t * caption, CWnd * parent, UINT selectPage)
  : caption(caption != nullptr ? caption : L"")
  , parentWindow(parent)
  , startPage(selectPage)
{
}


void CPropertySheet::AddPage(CPropertyPage * page)
{
  pages.push_back(page);
  if (m_hWnd != nullptr) {
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page->m_psp);
    if (handle != nullptr)
      PropSheet_AddPage(m_hWnd, handle);
  }
}


CPropertyPage * CPropertySheet::GetPage(int index) const
{
  return index >= 0 && index < GetPageCount() ? pages[static_cast<size_t>(index)] : nullptr;
}


int CPropertySheet::GetPageIndex(const CPropertyPage * page) const
{
  for (size_t index = 0; index < pages.size(); ++index) {
    if (pages[index] == page)
      return static_cast<int>(index);
  }
  return -1;
}


int CPropertySheet::GetActiveIndex() const
{
  if (m_hWnd == nullptr)
    return static_cast<int>(startPage);
  return PropSheet_HwndToIndex(m_hWnd, PropSheet_GetCurrentPageHwnd(m_hWnd));
}


bool CPropertySheet::SetActivePage(int index)
{
  if (m_hWnd == nullptr) {
    // Stored for DoModal, which falls back to page 0 when the index is out of range, for example 5
    // with 3 pages.
    startPage = static_cast<UINT>(index);
    return true;
  }
  return PropSheet_SetCurSel(m_hWnd, nullptr, index) != FALSE;
}


void CPropertySheet::SetTitle(const wchar_t * text, UINT style)
{
  caption = text != nullptr ? text : L"";
  // Clearing the identifier stops DoModal from reloading the resource title over this text.
  captionId = 0;
  titleStyle = style;
  if (m_hWnd != nullptr)
    ::SendMessageW(m_hWnd, PSM_SETTITLEW, style, reinterpret_cast<LPARAM>(caption.c_str()));
}


CWnd * CPropertySheet::GetTabControl() const
{
  return m_hWnd != nullptr ? CWnd::FromHandle(PropSheet_GetTabControl(m_hWnd)) : nullptr;
}


INT_PTR CPropertySheet::DoModal()
{
  // A sheet that is already open, or one with no pages, returns -1 at once.
  if (m_hWnd != nullptr || pages.empty())
    return -1;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);

  if (captionId != 0)
    caption = LoadText(captionId);
  std::vector<PROPSHEETPAGEW> sheetPages;
  for (CPropertyPage * page : pages)
    sheetPages.push_back(page->m_psp);

  HWND owner = AfxModalOwner(parentWindow);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof(header);
  // PSH_MODELESS makes PropertySheetW return the window at once, so this class runs the loop
  // itself; only the PSH_PROPTITLE bit of the title style is used.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | (titleStyle & PSH_PROPTITLE);
  header.hwndParent = owner;
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = caption.c_str();
  header.nPages = static_cast<UINT>(sheetPages.size());
  header.nStartPage = startPage < header.nPages ? startPage : 0;
  header.ppsp = sheetPages.data();

  // The owner is disabled only if it was enabled, and it is re-enabled below only in that case.
  const bool disabledOwner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabledOwner)
    ::EnableWindow(owner, FALSE);

  ResetModalState();
  INT_PTR result = -1;
  {
    // Pages are made while the loop runs, each attached as it is created.
    winframe::HookScope hooks;
    HWND sheet;
    {
      winframe::CreationScope scope(this);
      sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    }
    // A match shows that the creation hook attached the new sheet to this object.
    if (sheet != nullptr && sheet == m_hWnd) {
      if ((GetStyle() & WS_VISIBLE) == 0)
        ShowWindow(SW_SHOW);
      result = RunModalLoop();
    }
    else
      winframe::Trace(1, "Property sheet creation failed");
  }

  if (disabledOwner)
    ::EnableWindow(owner, TRUE);
  // A modeless sheet is not destroyed by the system when it finishes, so it is destroyed here.
  if (m_hWnd != nullptr)
    DestroyWindow();
  return result;
}


bool CPropertySheet::ContinueModal()
{
  // The system has no current page once OK or Cancel has closed the sheet; a positive
  // PSM_GETRESULT ends the loop with IDOK, otherwise with IDCANCEL.
  if (CWnd::ContinueModal() && m_hWnd != nullptr && PropSheet_GetCurrentPageHwnd(m_hWnd) == nullptr)
    EndModalLoop(SendMessage(PSM_GETRESULT) > 0 ? IDOK : IDCANCEL);
  return CWnd::ContinueModal();
}


bool CPropertySheet::OnInitDialog()
{
  // The system's own sheet procedure sets up its tabs and pages; its nonzero result is passed on.
  return Default() != 0;
}


bool CPropertySheet::PreTranslateMessage(MSG * msg)
{
  // Only keyboard messages go to the sheet, which handles tab and accelerator navigation among its
  // pages.
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || m_hWnd == nullptr)
    return false;
  return PropSheet_IsDialogMessage(m_hWnd, msg) != FALSE;
}


bool CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  // WM_INITDIALOG is sent to OnInitDialog here rather than through the message map.
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return true;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}
