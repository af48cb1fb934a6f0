/*
 * Keeps the process's one map from window handle to skinned-window object, together with the
 * current skin and the table of skinnable class names, behind a recursive lock. The Attach
 * functions check that the window is new and find the skin object by name or kind. Adopt then
 * registers the object before attaching it. RemoveWindow and the dead-window sweep take entries
 * out and free each object at once, or defer its deletion while it is busy. SetSkin swaps in a new
 * skin, re-binds every object, drops those left without data, then messages the notification
 * windows.
 */
#include "skin/lib/skin_wnd_man.h"

#include "skin/ctrl/skin_tool_bar.h"
#include "skin/data/skin_data_man.h"
#include "skin/wnd/shape_wnd.h"
#include "skin/wnd/skin_dialog.h"
#include "skin/wnd/skin_frame_wnd.h"
#include "skin/wnd/skin_tooltip.h"
#include "skin/wnd/skin_wnd.h"

#include <vector>

CSkinWndMan & SkinGetWndMan()
{
  static CSkinWndMan registry;
  return registry;
}

CSkinWndMan::CSkinWndMan()
{
  // Lookups compare whole names exactly and by case: "Button" yields SkinKindButton, but "BUTTON"
  // or "Button2" yields 0.
  static const struct { const char * name; uint32_t kind; } table[] = {
    { "msctls_statusbar32", SkinKindStatusBar }, { "ToolbarWindow32", SkinKindToolBar },
    { "AfxControlBar42", SkinKindControlBar }, { "AfxControlBar42d", SkinKindControlBar },
    { "AfxControlBar42u", SkinKindControlBar }, { "AfxControlBar42ud", SkinKindControlBar },
    { "AfxControlBar42s", SkinKindControlBar }, { "AfxControlBar42sd", SkinKindControlBar },
    { "AfxControlBar42su", SkinKindControlBar }, { "AfxControlBar42sud", SkinKindControlBar },
    { "AfxControlBar70", SkinKindControlBar }, { "AfxControlBar70d", SkinKindControlBar },
    { "AfxControlBar70u", SkinKindControlBar }, { "AfxControlBar70ud", SkinKindControlBar },
    { "AfxControlBar70s", SkinKindControlBar }, { "AfxControlBar70sd", SkinKindControlBar },
    { "AfxControlBar70su", SkinKindControlBar }, { "AfxControlBar70sud", SkinKindControlBar },
    { "Static", SkinKindStatic }, { "Button", SkinKindButton }, { "GroupBox", SkinKindGroupBox },
    { "Radio", SkinKindRadio }, { "CheckBox", SkinKindCheckBox }, { "ScrollBar", SkinKindScrollBar },
    { "msctls_progress32", SkinKindProgressBar }, { "msctls_updown32", SkinKindSpin },
    { "msctls_trackbar32", SkinKindSlider }, { "ComboBox", SkinKindComboBox }, { "SysTabControl32", SkinKindTab },
    { "Edit", SkinKindEdit }, { "SysListView32", SkinKindListView }, { "ListBox", SkinKindListBox },
    { "SysTreeView32", SkinKindTreeView }, { "RICHEDIT", SkinKindRichEdit },
    { "SysIPAddress32", SkinKindScrollControl }, { "SysHeader32", SkinKindHeader },
    { "ReBarWindow32", SkinKindRebar }, { "SysAnimate32", SkinKindAnimate }, { "Link Window", SkinKindLinkWnd },
    { "SysMonthCal32", SkinKindMonthCalendar }, { "SysDateTimePick32", SkinKindDateTime },
  };
  for (const auto & entry : table)
    classes.emplace(entry.name, entry.kind);
}

CSkinWndMan::~CSkinWndMan()
{
  DeleteWindows();
}

uint32_t CSkinWndMan::GetClassKind(const char * className) const
{
  auto found = className != nullptr ? classes.find(className) : classes.end();
  return found != classes.end() ? found->second : 0;
}

size_t CSkinWndMan::GetWindowCount()
{
  std::lock_guard<std::recursive_mutex> guard(lock);
  return windows.size();
}

CSkinWnd * CSkinWndMan::FindSkinWnd(HWND window)
{
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto found = windows.find(window);
  return found != windows.end() ? found->second : nullptr;
}

CSkinWnd * CSkinWndMan::FindFrameSkinWnd(HWND window)
{
  std::lock_guard<std::recursive_mutex> guard(lock);
  // Walks up from the window itself. A registered frame, shape or kind-0 object is the answer, and
  // a registered window of any other kind is passed over. An unregistered top-level or MDI child
  // window ends the search with null. Example: an unregistered edit whose parent is a registered
  // frame returns the frame; inside an unregistered MDI child it returns null.
  while (window != nullptr) {
    auto found = windows.find(window);
    if (found != windows.end()) {
      uint32_t kind = found->second->GetSkinKind();
      if (kind == 0 || kind == SkinKindFrameWnd || kind == SkinKindShapeWnd || kind == SkinKindResizeableShapeWnd)
        return found->second;
    }
    else if (!(GetWindowLongW(window, GWL_STYLE) & WS_CHILD) || (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_MDICHILD)) {
      return nullptr;
    }
    window = GetParent(window);
  }
  return nullptr;
}

int CSkinWndMan::Adopt(std::unique_ptr<CSkinWnd> object, HWND window, CSkinData * data)
{
  CSkinWnd * added = object.release();
  // The entry exists before Attach runs; when Attach returns null, both the entry and the object
  // are removed again.
  windows[window] = added;
  added->SetSkinData(data);
  if (added->Attach(window) == nullptr) {
    windows.erase(window);
    delete added;
    return 0;
  }
  return 1;
}

bool CSkinWndMan::IsNewWindow(HWND window)
{
  DropDeadWindows();
  return windows.count(window) == 0;
}

void CSkinWndMan::DropDeadWindows()
{
  // A window whose thread ended died without WM_NCDESTROY; its handle value
  // may come back for a new window.
  for (auto entry = windows.begin(); entry != windows.end();) {
    if (IsWindow(entry->first)) {
      ++entry;
      continue;
    }
    CSkinWnd * object = entry->second;
    entry = windows.erase(entry);
    // A busy object is only marked with DeleteWhenIdle, not deleted while in use; its entry is
    // already gone.
    if (!object->IsBusy())
      delete object;
    else
      object->DeleteWhenIdle();
  }
}

int CSkinWndMan::AttachShapeWnd(HWND window, const char * name)
{
  if (!skin)
    return 0;
  std::unique_lock<std::recursive_mutex> guard(lock);
  if (!IsNewWindow(window))
    return 0;
  CSkinData * data = name != nullptr ? skin->FindObject(name) : skin->FindObjectByKind(SkinKindShapeWnd);
  if (data == nullptr)
    return 0;
  std::unique_ptr<CSkinWnd> object;
  // Only the two shape kinds are accepted; a named object of another kind returns 0 with nothing
  // registered.
  if (data->GetKind() == SkinKindShapeWnd)
    object.reset(new CSkinShapeWnd);
  else if (data->GetKind() == SkinKindResizeableShapeWnd)
    object.reset(new CSkinResizeShapeWnd);
  else
    return 0;
  if (!Adopt(std::move(object), window, data))
    return 0;
  // The lock is released before the message, so the window's handlers, which may run on the
  // window's own thread, can reach the registry.
  guard.unlock();
  SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
  return 1;
}

int CSkinWndMan::AttachFrameWnd(HWND window, const char * name)
{
  if (!skin)
    return 0;
  std::unique_lock<std::recursive_mutex> guard(lock);
  if (!IsNewWindow(window))
    return 0;
  CSkinData * data = name != nullptr ? skin->FindObject(name) : skin->FindObjectByKind(SkinKindFrameWnd);
  if (data == nullptr || data->GetKind() != SkinKindFrameWnd)
    return 0;
  if (!Adopt(std::unique_ptr<CSkinWnd>(new CSkinFrameWnd), window, data))
    return 0;
  guard.unlock();
  SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
  return 1;
}

int CSkinWndMan::AttachDialog(HWND window, const char * name)
{
  // A dialog needs an explicit name. Unlike shape and frame windows, it gets no WM_SYSCOLORCHANGE
  // here.
  if (!skin || name == nullptr)
    return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (!IsNewWindow(window))
    return 0;
  CSkinData * data = skin->FindObject(name);
  if (data == nullptr)
    return 0;
  return Adopt(std::unique_ptr<CSkinWnd>(new CSkinDialog), window, data);
}

int CSkinWndMan::AttachToolBar(HWND window)
{
  if (!skin)
    return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  // A second object would subclass the window behind the registered one.
  if (!IsNewWindow(window))
    return 0;
  CSkinData * data = skin->FindObjectByKind(SkinKindToolBar);
  if (data == nullptr)
    return 0;
  return Adopt(std::unique_ptr<CSkinWnd>(new CSkinToolBar(nullptr)), window, data);
}

int CSkinWndMan::AddWindow(CSkinWnd * object, HWND window)
{
  std::lock_guard<std::recursive_mutex> guard(lock);
  // emplace keeps an existing entry: a second object for the same handle is not stored and 0 is
  // returned, a result RegisterWindow drops.
  return windows.emplace(window, object).second ? 1 : 0;
}

void CSkinWndMan::RegisterWindow(CSkinWnd * object, HWND window)
{
  AddWindow(object, window);
}

int CSkinWndMan::RemoveWindow(HWND window, bool destroying)
{
  std::lock_guard<std::recursive_mutex> guard(lock);
  auto found = windows.find(window);
  if (found == windows.end())
    return 0;
  CSkinWnd * object = found->second;
  // Out of the map first: nothing can reach the object once it is freed.
  windows.erase(found);
  // While the window is being destroyed, the object is undone by hand: the saved window procedure
  // is put back and the property removed. For a living window Detach does the undoing.
  if (destroying) {
    if (object->GetSavedProc() != nullptr)
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(object->GetSavedProc()));
    RemovePropW(window, SkinObjectProperty);
  }
  else {
    object->Detach();
  }
  if (object->IsBusy())
    object->DeleteWhenIdle();
  else
    delete object;
  return 1;
}

int CSkinWndMan::SetSkin(std::unique_ptr<CSkinDataMan> newSkin)
{
  if (!newSkin)
    return 0;
  std::lock_guard<std::recursive_mutex> guard(lock);
  DropDeadWindows();
  // Updates to the desktop are frozen only when an old skin existed, and unfrozen only if the
  // freeze succeeded.
  bool locked = skin && LockWindowUpdate(GetDesktopWindow());
  // The old skin lives on in old until after the re-binding and notifications, since objects still
  // hold its data until SetSkinData replaces it.
  std::unique_ptr<CSkinDataMan> old = std::move(skin);
  skin = std::move(newSkin);
  std::vector<HWND> removals;
  // Re-binding may attach or remove windows: walk a copy of the map.
  std::map<HWND, CSkinWnd *> current = windows;
  for (const auto & entry : current) {
    HWND window = entry.first;
    CSkinWnd * object = entry.second;
    // The map is checked again after the message, because a top-level window's handler may remove
    // or replace its entry.
    if (windows.count(window) == 0 || windows[window] != object)
      continue;
    if (GetParent(window) == nullptr)
      SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    if (windows.count(window) == 0 || windows[window] != object)
      continue;
    CSkinData * data = nullptr;
    // Data is looked up by the object's skin name first, then by its kind. An object left without
    // data is removed, unless it is an MDI client.
    if (const char * name = object->GetSkinName())
      data = skin->FindObject(name);
    if (data == nullptr && object->GetSkinKind() != 0)
      data = skin->FindObjectByKind(object->GetSkinKind());
    object->SetSkinData(data);
    if (data == nullptr && !object->IsMDIClient())
      removals.push_back(window);
  }
  for (HWND window : removals)
    RemoveWindow(window, false);
  for (auto entry = windows.begin(); entry != windows.end();) {
    CSkinWnd * object = entry->second;
    // An object whose handle no longer matches its key loses that entry and is freed or marked.
    if (object->GetHandle() != entry->first) {
      entry = windows.erase(entry);
      if (object->IsBusy())
        object->DeleteWhenIdle();
      else
        delete object;
    }
    else {
      ++entry;
    }
  }
  // The tooltip's owner may have gone with the old skin's areas.
  if (SkinTooltipWindow * tooltip = SkinGetTooltipWnd()) {
    tooltip->Hide();
    tooltip->SetOwner(nullptr);
    tooltip->SetSkinData(skin->FindObjectByKind(SkinKindTooltip));
  }
  // Walked on a copy so a handler can unregister itself while the messages go out.
  std::map<HWND, UINT> notified = notifications;
  for (const auto & entry : notified)
    SendMessageW(entry.first, entry.second, 0, 0);
  old.reset();
  SkinFormatVersion version = skin->GetVersion();
  // The new skin's format version becomes the engine's only after the old skin is freed.
  SkinSetFormatVersion(version.major, version.minor);
  if (locked)
    LockWindowUpdate(nullptr);
  return 1;
}

void CSkinWndMan::DeleteWindows()
{
  std::map<HWND, CSkinWnd *> all;
  // The map is emptied before any object is freed, so no lookup during the frees finds a freed
  // object.
  all.swap(windows);
  for (auto & entry : all) {
    if (entry.second->IsBusy())
      entry.second->DeleteWhenIdle();
    else
      delete entry.second;
  }
}

void CSkinWndMan::Reset()
{
  std::map<HWND, CSkinWnd *> all = windows;
  for (auto & entry : all)
    if (windows.count(entry.first) != 0)
      entry.second->Detach();
  DeleteWindows();
  // The registry is left with an empty skin rather than none.
  skin.reset(new CSkinDataMan);
}

void CSkinWndMan::SetNotification(HWND window, UINT message)
{
  notifications[window] = message;
}

void CSkinWndMan::RemoveNotification(HWND window)
{
  notifications.erase(window);
}
