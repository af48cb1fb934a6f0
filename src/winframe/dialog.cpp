/*
 * Builds dialogs from a resource or in-memory template and runs them modeless or modally. Both
 * paths go through CreateFromTemplate, which makes the window inside a CreationScope so that the
 * object is attached before its first message; DialogProcedure only catches a missed attachment at
 * WM_INITDIALOG. DoModal disables the owner and runs the modal loop until EndDialog, then
 * re-enables the owner and destroys the window. Messages reach OnInitDialog, OnOK and OnCancel
 * through OnWndMsg and the message map.
 */
#include "winframe/dialog.h"

#include "winframe/app.h"
#include "winframe/trace.h"
#include "winframe/window_registry.h"

namespace {

INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The creation hook attaches the dialog before its first message; should
  // it have missed it, the dialog is attached here, with its initialisation.
  if (message == WM_INITDIALOG && CWnd::FromHandlePermanent(window) == nullptr && lParam != 0) {
    CDialog & dialog = *reinterpret_cast<CDialog *>(lParam);
    if (winframe::WindowAccess::AttachDuringCreate(dialog, window))
      return winframe::WindowAccess::Dispatch(dialog, message, wParam, lParam);
  }
  // Any other message is left to the dialog manager's default handling.
  return FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd * parent)
  : templateId(templateId)
  , parentWindow(parent)
{
}


CDialog::CDialog(const DLGTEMPLATE * dialogTemplate, CWnd * parent)
  : indirectTemplate(dialogTemplate)
  , parentWindow(parent)
{
}


const DLGTEMPLATE * CDialog::LoadTemplate() const
{
  // An in-memory template takes precedence over the resource identifier.
  if (indirectTemplate != nullptr)
    return indirectTemplate;
  const HINSTANCE module = AfxGetResourceHandle();
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5));
  HGLOBAL loaded = resource != nullptr ? LoadResource(module, resource) : nullptr;
  const DLGTEMPLATE * found = loaded != nullptr ? static_cast<const DLGTEMPLATE *>(LockResource(loaded)) : nullptr;
  if (found == nullptr)
    winframe::Trace(1, "Dialog template " + std::to_string(templateId) + " not found");
  return found;
}


bool CDialog::CreateFromTemplate(const DLGTEMPLATE * dialogTemplate, HWND parent)
{
  if (dialogTemplate == nullptr || m_hWnd != nullptr)
    return false;
  HWND window;
  {
    winframe::CreationScope scope(this);
    window = CreateDialogIndirectParamW(AfxGetResourceHandle(), dialogTemplate, parent, &DialogProcedure,
                                        reinterpret_cast<LPARAM>(this));
  }
  if (window == nullptr) {
    winframe::Trace(1, "Dialog creation failed, error " + std::to_string(GetLastError()));
    return false;
  }
  // False also when the window exists but the object did not get attached to it.
  return m_hWnd == window;
}


HWND AfxModalOwner(CWnd * parent)
{
  HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
  if (owner == nullptr) {
    CWnd * main = AfxGetMainWnd();
    owner = main != nullptr ? main->m_hWnd : nullptr;
  }
  // GA_ROOT lifts a child window to its top-level window.
  return owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
}


INT_PTR CDialog::DoModal()
{
  const DLGTEMPLATE * dialogTemplate = LoadTemplate();
  if (dialogTemplate == nullptr || m_hWnd != nullptr)
    return -1;

  HWND owner = AfxModalOwner(parentWindow);
  // True only when this call disables the owner, so an owner that was already disabled stays
  // disabled afterwards.
  const bool disabledOwner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disabledOwner)
    ::EnableWindow(owner, FALSE);

  // Modal state is reset before creation, since OnInitDialog may already end the dialog during
  // CreateFromTemplate.
  ResetModalState();
  runningModal = true;
  INT_PTR result = -1;
  if (CreateFromTemplate(dialogTemplate, owner)) {
    // Shown only if the dialog is still running and its template did not already make it visible.
    if (ContinueModal() && (GetStyle() & WS_VISIBLE) == 0)
      ShowWindow(SW_SHOWNORMAL);
    result = RunModalLoop();
  }
  runningModal = false;

  // The owner comes back before the dialog goes, so that it is activated.
  if (disabledOwner)
    ::EnableWindow(owner, TRUE);
  if (m_hWnd != nullptr) {
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    DestroyWindow();
  }
  winframe::Trace(5, "Modal dialog ended with " + std::to_string(result));
  return result;
}


bool CDialog::Create(UINT id, CWnd * parent)
{
  templateId = id;
  // Clearing the in-memory template makes LoadTemplate use the resource identifier.
  indirectTemplate = nullptr;
  parentWindow = parent;
  return CreateFromTemplate(LoadTemplate(), parent != nullptr ? parent->m_hWnd : nullptr);
}


bool CDialog::CreateIndirect(const DLGTEMPLATE * dialogTemplate, CWnd * parent)
{
  indirectTemplate = dialogTemplate;
  parentWindow = parent;
  return CreateFromTemplate(dialogTemplate, parent != nullptr ? parent->m_hWnd : nullptr);
}


bool CDialog::OnInitDialog()
{
  UpdateData(false);
  return true;
}


void CDialog::OnOK()
{
  if (UpdateData(true))
    EndDialog(IDOK);
}


void CDialog::OnCancel()
{
  EndDialog(IDCANCEL);
}


void CDialog::EndDialog(int result)
{
  // A modal dialog ends through the layer's loop; a modeless one through the system's EndDialog.
  if (runningModal)
    EndModalLoop(result);
  else if (m_hWnd != nullptr)
    ::EndDialog(m_hWnd, result);
}


bool CDialog::PreTranslateMessage(MSG * msg)
{
  // Only keyboard messages go to IsDialogMessage, which handles Tab, arrows, Enter and Escape for
  // the dialog.
  if (msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST || m_hWnd == nullptr)
    return false;
  return ::IsDialogMessageW(m_hWnd, msg) != FALSE;
}


bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  if (message == WM_INITDIALOG) {
    *result = OnInitDialog();
    return true;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}
