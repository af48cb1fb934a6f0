/*
 * Connects window handles to CWnd objects through one mutex-guarded map for all threads.
 * WindowProcedure is put at the head of each window's procedure chain. It routes messages through
 * Dispatch, WindowProc and OnWndMsg: first child reflection and command or notify routing, then
 * the message map, then the previous procedure. A counted thread-local CBT hook attaches an armed
 * object to its window before the window's first message, which is how CreateEx works. FromHandle
 * hands out per-thread temporary objects that are freed at idle time. WM_NCDESTROY detaches the
 * object and ends its modal loop, and a pass-through map keeps the chain intact when an object
 * unhooks while another procedure stands in front of the layer's.
 */
#include "winframe/wnd.h"

#include "winframe/app.h"
#include "winframe/data_exchange.h"
#include "winframe/trace.h"
#include "winframe/window_registry.h"

#include "pbase/core/thread/threadowned.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace winframe {
namespace {

// Windows and their objects, for every thread: other threads may look a
// window's object up (and post to it) while its own thread runs it.
class HandleMap
{
  public:
    // Gives null for a window without an object. The lock lets other threads look up windows while
    // the owning thread inserts or removes them.
    CWnd * Find(HWND window)
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = objects.find(window);
      return found != objects.end() ? found->second : nullptr;
    }

    // Refuses, leaving the map unchanged, when the window already has an object, so one window
    // never gets two permanent objects.
    bool Insert(HWND window, CWnd * object)
    {
      std::lock_guard<std::mutex> lock(mutex);
      return objects.emplace(window, object).second;
    }

    void Remove(HWND window)
    {
      std::lock_guard<std::mutex> lock(mutex);
      objects.erase(window);
    }

  private:
    std::mutex mutex;
    std::unordered_map<HWND, CWnd *> objects;
};

// A function-local static, so the map is built on first use whatever the order of static
// initialisation.
HandleMap & Permanent()
{
  static HandleMap map;
  return map;
}

// The layer's procedure that still stands in the chain of a window whose
// object has gone (another procedure was put in front of it meanwhile):
// what it passes the messages on to.
class PassThroughMap
{
  public:
    // Overwrites any earlier entry for the same window.
    void Add(HWND window, WNDPROC next)
    {
      std::lock_guard<std::mutex> lock(mutex);
      procedures[window] = next;
    }

    // Removes the entry as it hands it out; gives null when the window has none.
    WNDPROC Take(HWND window)
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = procedures.find(window);
      if (found == procedures.end())
        return nullptr;
      WNDPROC next = found->second;
      procedures.erase(found);
      return next;
    }

    WNDPROC Find(HWND window)
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = procedures.find(window);
      return found != procedures.end() ? found->second : nullptr;
    }

  private:
    std::mutex mutex;
    std::unordered_map<HWND, WNDPROC> procedures;
};

PassThroughMap & PassThrough()
{
  static PassThroughMap map;
  return map;
}

// The procedure at the head of the window's chain at this moment, which may belong to someone
// else.
WNDPROC CurrentProcedure(HWND window)
{
  return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
}

// The message being dispatched on this thread, for Default.
struct CurrentMessage
{
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Thread-local because each thread dispatches its own windows. Dispatch saves and restores it, so
// after a nested SendMessage returns, Default again sees the outer message.
thread_local CurrentMessage currentMessage{};

// The thread's temporary objects of FromHandle, by window: deleted at idle
// time, and at the latest when the thread ends.
typedef std::unordered_map<HWND, std::unique_ptr<CWnd>> TemporaryMap;

PThreadOwned<TemporaryMap> & Temporaries()
{
  static PThreadOwned<TemporaryMap> temporaries;
  return temporaries;
}

// The hook is installed while scopes is above zero; pending is the object waiting for the next
// window the thread creates.
struct CreationState
{
  HHOOK hook = nullptr;
  int scopes = 0;
  CWnd * pending = nullptr;
};
thread_local CreationState creation;

// HCBT_CREATEWND arrives before the new window gets any message, with its handle in wParam.
// Pending is cleared before attaching, so the object is taken by one window only, even if
// attaching creates further windows.
LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HCBT_CREATEWND && creation.pending != nullptr) {
    CWnd * object = creation.pending;
    creation.pending = nullptr;
    WindowAccess::AttachDuringCreate(*object, reinterpret_cast<HWND>(wParam));
  }
  // Every code is passed on, including the ones handled here.
  return CallNextHookEx(creation.hook, code, wParam, lParam);
}

// Relies on the WM_CTLCOLOR messages being numbered consecutively from MSGBOX to STATIC.
bool IsCtlColor(UINT message)
{
  return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

// Example: the layer hooks a window (layer, then original procedure), and another procedure X is
// later put in front (X, layer, original). When the object unhooks, X is at the head, so the
// pass-through map gets the original procedure and messages arriving from X are forwarded there.
// When X unhooks, the layer is at the head again; the next message removes the entry and restores
// the original procedure as the head.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (CWnd * object = Permanent().Find(window))
    return WindowAccess::Dispatch(*object, message, wParam, lParam);

  // The object has gone but its procedure still stands in the chain.
  WNDPROC next = PassThrough().Find(window);
  // No object and no pass-through entry: the system default handles it.
  if (next == nullptr)
    return DefWindowProcW(window, message, wParam, lParam);
  // Once the layer's procedure is in front again, it can step out.
  if (message == WM_NCDESTROY || CurrentProcedure(window) == &WindowProcedure) {
    PassThrough().Take(window);
    if (message != WM_NCDESTROY)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next));
  }
  // The current message still reaches next, even when the layer has just stepped out of the chain.
  return CallWindowProcW(next, window, message, wParam, lParam);
}


// Counted, so nested scopes share one hook and only the first installs it.
HookScope::HookScope()
{
  if (creation.scopes++ == 0)
    creation.hook = SetWindowsHookExW(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
}


// The last scope removes the hook and drops any pending object, so that object cannot be attached
// to a window made later.
HookScope::~HookScope()
{
  if (--creation.scopes == 0) {
    UnhookWindowsHookEx(creation.hook);
    creation.hook = nullptr;
    creation.pending = nullptr;
  }
}


void ArmCreation(CWnd * window)
{
  // Without the hook nobody would take it: it must not wait for a later one.
  if (creation.scopes > 0)
    creation.pending = window;
}


void DisarmCreation(CWnd * window)
{
  if (creation.pending == window)
    creation.pending = nullptr;
}


// Remembers an object still pending from an outer scope. The destructor re-arms it, so a creation
// nested inside another one leaves the outer object waiting for its own window.
CreationScope::CreationScope(CWnd * window)
  : window(window)
  , previous(creation.pending)
{
  ArmCreation(window);
}


// Disarms only if this object is still pending; once the hook took it, pending is already null or
// belongs to someone else.
CreationScope::~CreationScope()
{
  DisarmCreation(window);
  if (previous != nullptr)
    ArmCreation(previous);
}


void ReleaseTemporaryWindows()
{
  // When Find gives no map for this thread, there is nothing to release.
  TemporaryMap * temporaries = Temporaries().Find();
  if (temporaries == nullptr)
    return;
  // Their destructors must not destroy the windows they stood for.
  for (auto & entry : *temporaries)
    entry.second->m_hWnd = nullptr;
  temporaries->clear();
}


// Same steps as SubclassWindow, but run from the creation hook before the window's first message,
// so the object also sees WM_NCCREATE and WM_CREATE.
bool WindowAccess::AttachDuringCreate(CWnd & object, HWND window)
{
  if (!object.Attach(window))
    return false;
  object.PreSubclassWindow();
  object.HookWindowProcedure();
  return true;
}


LRESULT WindowAccess::Dispatch(CWnd & object, UINT message, WPARAM wParam, LPARAM lParam)
{
  return object.Dispatch(message, wParam, lParam);
}

} // namespace winframe

using namespace winframe;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::~CWnd()
{
  // A temporary object only borrows its handle and never destroys the window.
  if (m_hWnd == nullptr || temporary)
    return;
  // On success, WM_NCDESTROY goes through Dispatch, whose FinishNcDestroy detaches the object, so
  // nothing else is needed. A failure leaves m_hWnd set.
  if (!::DestroyWindow(m_hWnd) && m_hWnd != nullptr) {
    // Another thread's window: leave it running without the object.
    UnhookWindowProcedure();
    Detach();
  }
}


// A permanent object wins. Otherwise the thread keeps one temporary per handle, so repeated calls
// give the same pointer until ReleaseTemporaryWindows deletes it. Callers must not keep that
// pointer past idle time.
CWnd * CWnd::FromHandle(HWND window)
{
  if (window == nullptr)
    return nullptr;
  if (CWnd * object = FromHandlePermanent(window))
    return object;
  // operator[] inserts an empty entry, which the next lines fill on first use.
  std::unique_ptr<CWnd> & object = Temporaries().Get()[window];
  if (!object) {
    object.reset(new CWnd);
    object->m_hWnd = window;
    object->temporary = true;
  }
  return object.get();
}


CWnd * CWnd::FromHandlePermanent(HWND window)
{
  return window != nullptr ? Permanent().Find(window) : nullptr;
}


bool CWnd::Attach(HWND window)
{
  // Fails for a null handle, for an object that already has a window, and for a window that
  // already has an object, because Insert refuses duplicates.
  if (window == nullptr || m_hWnd != nullptr || !Permanent().Insert(window, this))
    return false;
  m_hWnd = window;
  // A temporary object of the window must not outlive the permanent one.
  if (TemporaryMap * temporaries = Temporaries().Find()) {
    auto found = temporaries->find(window);
    if (found != temporaries->end()) {
      found->second->m_hWnd = nullptr;
      temporaries->erase(found);
    }
  }
  return true;
}


// Only drops the mapping and the handle. The procedure stays hooked, so a caller that hooked it
// unhooks first, as UnsubclassWindow does.
HWND CWnd::Detach()
{
  HWND window = m_hWnd;
  if (window != nullptr)
    Permanent().Remove(window);
  m_hWnd = nullptr;
  return window;
}


// Attach comes first, so a failed attach leaves the window's procedure untouched.
// PreSubclassWindow runs before hooking, before the object receives any message through the layer.
bool CWnd::SubclassWindow(HWND window)
{
  if (!Attach(window))
    return false;
  PreSubclassWindow();
  HookWindowProcedure();
  return true;
}


bool CWnd::SubclassDlgItem(UINT id, CWnd * parent)
{
  // A null parent or a missing control fails without subclassing anything.
  HWND control = parent != nullptr ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return control != nullptr && SubclassWindow(control);
}


HWND CWnd::UnsubclassWindow()
{
  if (m_hWnd == nullptr)
    return nullptr;
  // Must come before Detach, which clears the m_hWnd that unhooking needs.
  UnhookWindowProcedure();
  return Detach();
}


void CWnd::HookWindowProcedure()
{
  // A procedure of the layer left in the chain by an earlier object serves
  // this one: a second one in the same chain could not tell its place.
  if (WNDPROC next = PassThrough().Take(m_hWnd)) {
    superProcedure = next;
    return;
  }
  // SetWindowLongPtrW returns the previous head of the chain, which becomes the procedure that
  // DefWindowProc forwards to.
  superProcedure = reinterpret_cast<WNDPROC>(
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure)));
}


// If the layer's procedure is still at the head, the previous one is put back directly. If another
// procedure was put in front, the layer's procedure has to stay, and the pass-through map tells
// WindowProcedure where to send messages on.
void CWnd::UnhookWindowProcedure()
{
  if (superProcedure == nullptr)
    return;
  if (CurrentProcedure(m_hWnd) == &WindowProcedure)
    SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(superProcedure));
  else
    PassThrough().Add(m_hWnd, superProcedure);
  superProcedure = nullptr;
}


bool CWnd::CreateEx(DWORD exStyle, const wchar_t * className, const wchar_t * windowName, DWORD style,
                    const RECT & rect, CWnd * parent, UINT id, void * param)
{
  // An object that already has a window is never given a second one.
  if (m_hWnd != nullptr)
    return false;
  HWND window;
  {
    // The scope ends right after the call, so no later window on this thread is attached to this
    // object.
    CreationScope scope(this);
    window = CreateWindowExW(exStyle, className, windowName, style, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top,
                             parent != nullptr ? parent->m_hWnd : nullptr,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), AfxGetInstanceHandle(), param);
  }
  if (window == nullptr) {
    Trace(2, "CWnd::CreateEx failed, error " + std::to_string(GetLastError()));
    return false;
  }
  // True only when the hook attached this very object to the window that was returned; m_hWnd is
  // set during creation, not here.
  return m_hWnd == window;
}


bool CWnd::Create(const wchar_t * className, const wchar_t * windowName, DWORD style, const RECT & rect,
                  CWnd * parent, UINT id)
{
  // WS_CHILD is always added, and CreateWindowExW needs a parent for child windows.
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}


bool CWnd::DestroyWindow()
{
  return m_hWnd != nullptr && ::DestroyWindow(m_hWnd) != FALSE;
}


// Exceptions stop here instead of crossing the system's procedure. A throwing WM_CREATE handler
// returns -1, so the creation fails; any other message returns 0.
LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
  const CurrentMessage saved = currentMessage;
  currentMessage = CurrentMessage{m_hWnd, message, wParam, lParam};
  LRESULT result = 0;
  try {
    result = WindowProc(message, wParam, lParam);
  }
  catch (const std::exception & error) {
    Trace(1, std::string("Exception in the handler of message ") + std::to_string(message) + ": " + error.what());
    result = message == WM_CREATE ? -1 : 0;
  }
  catch (...) {
    Trace(1, "Exception in the handler of message " + std::to_string(message));
    result = message == WM_CREATE ? -1 : 0;
  }
  currentMessage = saved;
  // Runs after the handler and after the saved message is restored; nothing touches the object
  // after this call.
  if (message == WM_NCDESTROY)
    FinishNcDestroy();
  return result;
}


void CWnd::FinishNcDestroy()
{
  if (CWinApp * app = AfxGetApp()) {
    if (app->m_pMainWnd == this)
      app->m_pMainWnd = nullptr;
  }
  // Ends any modal loop of this window, since its next ContinueModal check reads this flag.
  modal.ended = true;
  // The window is gone: nothing is left to put back.
  superProcedure = nullptr;
  // Detach clears m_hWnd before PostNcDestroy runs, so the object no longer owns a handle at that
  // point.
  Detach();
  PostNcDestroy();
}


bool CWnd::PreTranslateMessage(MSG *)
{
  return false;
}


// Messages that OnWndMsg leaves unhandled fall to DefWindowProc, which is the previous procedure
// in the chain.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result))
    result = DefWindowProc(message, wParam, lParam);
  return result;
}


LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  // superProcedure is set only while this object has hooked the window; otherwise the system
  // default handles the message.
  if (superProcedure != nullptr)
    return CallWindowProcW(superProcedure, m_hWnd, message, wParam, lParam);
  return DefWindowProcW(m_hWnd, message, wParam, lParam);
}


bool CWnd::ReflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  // Only permanent objects are asked, and object != this keeps a window from handling its own
  // message twice, once as parent and once as child.
  CWnd * object = FromHandlePermanent(child);
  return object != nullptr && object != this && object->OnChildNotify(message, wParam, lParam, result);
}


bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  // Order: child reflection and command or notify routing first, then plain map entries, then
  // registered-message entries, then the help key.
  switch (message) {
    case WM_COMMAND:
      if (!OnCommand(wParam, lParam))
        return false;
      *result = 0;
      return true;
    case WM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Scroll bar controls send their handle in lParam; a window's own scroll bars send 0 and
      // skip reflection.
      if (lParam != 0 && ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result))
        return true;
      break;
    case WM_DRAWITEM:
      if (lParam != 0 && ReflectToChild(reinterpret_cast<DRAWITEMSTRUCT *>(lParam)->hwndItem, message, wParam,
                                        lParam, result))
        return true;
      break;
    default:
      // For the WM_CTLCOLOR messages, lParam is the control that is about to be painted.
      if (IsCtlColor(message) && ReflectToChild(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result))
        return true;
  }

  const MessageMapEntry * entry = FindEntry(GetMessageMap(), EntryKind::Message, message, 0);
  if (entry == nullptr)
    entry = FindEntry(GetMessageMap(), EntryKind::Registered, message, 0);
  if (entry != nullptr) {
    *result = entry->handler(*this, wParam, lParam);
    return true;
  }

  // The help key: the application's help command, unless the map took it.
  // Child windows leave it to DefWindowProc, which hands it to the parent.
  if (message == WM_HELP && (GetStyle() & WS_CHILD) == 0) {
    if (CWinApp * app = AfxGetApp())
      app->OnCmdMsg(ID_HELP, 0);
    *result = TRUE;
    return true;
  }
  return false;
}


bool CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // Example: clicking a button with id 1001 gives id 1001 and the button's notification code, with
  // the button's handle in lParam. The button's own reflected handler wins, then this window's
  // routing. The application is asked only when lParam is 0, which is the case for menus and
  // accelerators.
  const UINT id = LOWORD(wParam);
  const UINT code = CommandCode(wParam, lParam);
  LRESULT ignored = 0;
  if (lParam != 0 && ReflectToChild(reinterpret_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, &ignored))
    return true;
  if (OnCmdMsg(id, code))
    return true;
  CWinApp * app = AfxGetApp();
  return lParam == 0 && app != nullptr && app->OnCmdMsg(id, code);
}


bool CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT * result)
{
  const NMHDR * header = reinterpret_cast<const NMHDR *>(lParam);
  if (header == nullptr)
    return false;
  // The child's reflected handler receives idFrom as wParam; map entries are matched by
  // notification code and control id.
  if (header->hwndFrom != nullptr && ReflectToChild(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, result))
    return true;
  const UINT id = static_cast<UINT>(header->idFrom);
  const MessageMapEntry * entry = FindEntry(GetMessageMap(), EntryKind::Notify, header->code, id);
  if (entry == nullptr)
    return false;
  *result = entry->handler(*this, id, lParam);
  return true;
}


bool CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT * result)
{
  const MessageMap * map = GetMessageMap();
  if (message == WM_COMMAND) {
    // Reflected command entries are keyed by the notification code in the high word of wParam, not
    // by the control id.
    const MessageMapEntry * entry = FindEntry(map, EntryKind::ReflectedCommand, HIWORD(wParam), 0);
    if (entry == nullptr)
      return false;
    entry->handler(*this, wParam, lParam);
    *result = 0;
    return true;
  }
  if (message == WM_NOTIFY) {
    const MessageMapEntry * entry =
      FindEntry(map, EntryKind::ReflectedNotify, reinterpret_cast<const NMHDR *>(lParam)->code, 0);
    if (entry == nullptr)
      return false;
    *result = entry->handler(*this, wParam, lParam);
    return true;
  }
  if (IsCtlColor(message)) {
    // One entry serves every kind; a null brush leaves it to the parent.
    const MessageMapEntry * entry = FindEntry(map, EntryKind::ReflectedMessage, WM_CTLCOLORSTATIC, 0);
    if (entry == nullptr)
      return false;
    // The handler gets the kind as an offset from WM_CTLCOLORMSGBOX; for example, WM_CTLCOLOREDIT
    // gives 1 and WM_CTLCOLORSTATIC gives 6.
    const LRESULT brush = entry->handler(*this, wParam, message - WM_CTLCOLORMSGBOX);
    if (brush == 0)
      return false;
    *result = brush;
    return true;
  }
  const MessageMapEntry * entry = FindEntry(map, EntryKind::ReflectedMessage, message, 0);
  if (entry == nullptr)
    return false;
  *result = entry->handler(*this, wParam, lParam);
  return true;
}


void CWnd::WinHelp(DWORD_PTR, UINT)
{
}


bool CWnd::UpdateData(bool saveAndValidate)
{
  CDataExchange exchange(this, saveAndValidate);
  try {
    // A failing exchange step throws DataExchangeFailure, which ends the exchange at that field;
    // the fields after it are not exchanged, and false is returned.
    DoDataExchange(&exchange);
  }
  catch (const DataExchangeFailure &) {
    return false;
  }
  return true;
}


LRESULT CWnd::Default()
{
  // Forwards only the message being dispatched to this window; called outside its own handler, it
  // does nothing and returns 0.
  if (currentMessage.window != m_hWnd || m_hWnd == nullptr)
    return 0;
  return DefWindowProc(currentMessage.message, currentMessage.wParam, currentMessage.lParam);
}


int CWnd::RunModalLoop()
{
  // The handle is copied because FinishNcDestroy clears m_hWnd while the loop may still be
  // running.
  const HWND window = m_hWnd;
  modal.running = true;
  MSG msg;
  while (ContinueModal()) {
    // An empty queue before the blocking GetMessageW counts as idle time, when temporaries are
    // freed.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
      ReleaseTemporaryWindows();
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1)
      break;
    if (got == 0) {
      // The loops outside this one must end as well.
      Trace(4, "Modal loop ended by WM_QUIT");
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Each message goes first to the pre-translation of its window chain, so keyboard handling
    // works as in the application's own loop.
    if (!AfxPreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // The loop also ends when a message destroyed the window without the modal flag being set.
    if (!::IsWindow(window))
      break;
  }
  modal.running = false;
  return modal.result;
}


void CWnd::EndModalLoop(int result)
{
  // The result is stored before ended is set, so the loop returns it at its next check.
  modal.result = result;
  modal.ended = true;
  // Wakes the loop when the call came from outside its messages.
  if (modal.running && m_hWnd != nullptr)
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}


bool CWnd::ContinueModal()
{
  return !modal.ended;
}


CWnd * CWnd::GetDlgItem(int id) const
{
  return FromHandle(::GetDlgItem(m_hWnd, id));
}


void CWnd::SetDlgItemText(int id, const wchar_t * text)
{
  ::SetDlgItemTextW(m_hWnd, id, text);
}


std::wstring CWnd::GetDlgItemText(int id) const
{
  HWND control = ::GetDlgItem(m_hWnd, id);
  // The text is read through FromHandle, which may create a temporary object for the control.
  return control != nullptr ? FromHandle(control)->GetWindowText() : std::wstring();
}


UINT CWnd::IsDlgButtonChecked(int id) const
{
  return ::IsDlgButtonChecked(m_hWnd, id);
}


void CWnd::CheckDlgButton(int id, UINT check)
{
  ::CheckDlgButton(m_hWnd, id, check);
}


void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
  ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}


LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::SendDlgItemMessageW(m_hWnd, id, message, wParam, lParam);
}


int CWnd::GetDlgCtrlID() const
{
  return ::GetDlgCtrlID(m_hWnd);
}


LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}


bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
  return ::PostMessageW(m_hWnd, message, wParam, lParam) != FALSE;
}


void CWnd::SetWindowText(const wchar_t * text)
{
  ::SetWindowTextW(m_hWnd, text);
}


std::wstring CWnd::GetWindowText() const
{
  const int length = ::GetWindowTextLengthW(m_hWnd);
  // The buffer has room for the terminator. It is then cut to the number of characters copied, and
  // to empty on failure, since the length can change between the two calls.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(m_hWnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}


bool CWnd::ShowWindow(int command)
{
  return ::ShowWindow(m_hWnd, command) != FALSE;
}


bool CWnd::IsWindowVisible() const
{
  return ::IsWindowVisible(m_hWnd) != FALSE;
}


bool CWnd::IsWindowEnabled() const
{
  return ::IsWindowEnabled(m_hWnd) != FALSE;
}


bool CWnd::EnableWindow(bool enable)
{
  return ::EnableWindow(m_hWnd, enable) != FALSE;
}


bool CWnd::IsIconic() const
{
  return ::IsIconic(m_hWnd) != FALSE;
}


void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint)
{
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}


void CWnd::MoveWindow(LPCRECT rect, bool repaint)
{
  MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}


bool CWnd::SetWindowPos(const CWnd * insertAfter, int x, int y, int width, int height, UINT flags)
{
  return ::SetWindowPos(m_hWnd, insertAfter != nullptr ? insertAfter->m_hWnd : nullptr, x, y, width, height,
                        flags) != FALSE;
}


void CWnd::GetWindowRect(LPRECT rect) const
{
  ::GetWindowRect(m_hWnd, rect);
}


void CWnd::GetClientRect(LPRECT rect) const
{
  ::GetClientRect(m_hWnd, rect);
}


void CWnd::ScreenToClient(LPPOINT point) const
{
  ::ScreenToClient(m_hWnd, point);
}


void CWnd::ScreenToClient(LPRECT rect) const
{
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}


void CWnd::ClientToScreen(LPPOINT point) const
{
  ::ClientToScreen(m_hWnd, point);
}


void CWnd::ClientToScreen(LPRECT rect) const
{
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}


CWnd * CWnd::GetParent() const
{
  return FromHandle(::GetParent(m_hWnd));
}


DWORD CWnd::GetStyle() const
{
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
}


DWORD CWnd::GetExStyle() const
{
  return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
}


bool CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
  // Returns false and writes nothing when the style would not change.
  const DWORD style = GetStyle();
  const DWORD changed = (style & ~remove) | add;
  if (changed == style)
    return false;
  ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
  // Nonzero flags such as SWP_FRAMECHANGED are added to a SetWindowPos call that neither moves,
  // sizes, reorders nor activates the window, so the new style takes effect.
  if (flags != 0)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return true;
}


void CWnd::Invalidate(bool erase)
{
  ::InvalidateRect(m_hWnd, nullptr, erase);
}


void CWnd::InvalidateRect(LPCRECT rect, bool erase)
{
  ::InvalidateRect(m_hWnd, rect, erase);
}


bool CWnd::RedrawWindow(LPCRECT rect, HRGN region, UINT flags)
{
  return ::RedrawWindow(m_hWnd, rect, region, flags) != FALSE;
}


void CWnd::UpdateWindow()
{
  ::UpdateWindow(m_hWnd);
}


UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
  return ::SetTimer(m_hWnd, id, elapse, procedure);
}


bool CWnd::KillTimer(UINT_PTR id)
{
  return ::KillTimer(m_hWnd, id) != FALSE;
}


void CWnd::SetFont(CFont * font, bool redraw)
{
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font != nullptr ? font->m_hObject : nullptr),
                 redraw);
}


HICON CWnd::SetIcon(HICON icon, bool bigIcon)
{
  return reinterpret_cast<HICON>(
    ::SendMessageW(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}


bool CWnd::SetForegroundWindow()
{
  return ::SetForegroundWindow(m_hWnd) != FALSE;
}


CWnd * CWnd::SetFocus()
{
  return FromHandle(::SetFocus(m_hWnd));
}


int CWnd::MessageBox(const wchar_t * text, const wchar_t * caption, UINT type)
{
  // A null caption falls back to the application's name.
  return ::MessageBoxW(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}


int CWnd::OnCreate(LPCREATESTRUCTW)
{
  // The default handlers all forward through Default to the previous procedure, so an override
  // that calls the base keeps the system's behaviour.
  return static_cast<int>(Default());
}

void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnActivate(UINT, CWnd *, bool) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd *) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd *) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd *, UINT, UINT) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC *) { return static_cast<BOOL>(Default()); }


bool AfxPreTranslateMessage(MSG * msg)
{
  // Walks from the target window up through its parents, asking each permanent object. Example: a
  // key for an edit in a dialog asks the edit's object, then the dialog's; the walk stops at the
  // dialog because it has no WS_CHILD style, so its owner never sees the key.
  for (HWND window = msg->hwnd; window != nullptr && ::IsWindow(window); window = ::GetParent(window)) {
    CWnd * object = CWnd::FromHandlePermanent(window);
    if (object != nullptr && object->PreTranslateMessage(msg))
      return true;
    if ((::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) == 0)
      break;
  }
  return false;
}
