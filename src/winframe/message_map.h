// Message maps: each class that handles messages keeps a static table of
// entries and a link to its base class's table. Dispatch walks the tables
// from the most derived class to the root and calls the first entry that
// matches. An entry's handler is a plain function that cracks the message
// parameters and calls the class's member, so a table needs no casts of
// member-function pointers.
//
//   class CMyDlg : public CDialog {
//     ...
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_WM_DESTROY()
//     ON_COMMAND_RANGE(100, 109, OnDigit)
//   END_MESSAGE_MAP()
#pragma once

#include "pbase/core/platform.h"

class CCmdTarget;

namespace winframe {

enum class EntryKind
{
  End,
  Message,            // a window message by number
  Registered,         // a registered message, whose number is read at dispatch
  Command,            // WM_COMMAND: notification code and a range of identifiers
  Notify,             // WM_NOTIFY: notification code and a range of identifiers
  ReflectedMessage,   // a message the parent sent back to its child control
  ReflectedCommand,   // the child's own WM_COMMAND notification, sent back
  ReflectedNotify     // the child's own WM_NOTIFY notification, sent back
};

// Runs a handler. For commands the identifier is passed in wParam; for
// notifications lParam points at the NMHDR and the result goes to *result
// through the returned value.
using Handler = LRESULT (*)(CCmdTarget & target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry
{
  EntryKind kind;
  UINT message;           // message number or notification code
  UINT firstId;
  UINT lastId;
  const UINT * registered; // the variable that holds a registered message
  Handler handler;
};

struct MessageMap
{
  const MessageMap * (*base)();
  const MessageMapEntry * entries;
};

// The first entry of the chain that matches, or null.
const MessageMapEntry * FindEntry(const MessageMap * map, EntryKind kind, UINT message, UINT id);

// The notification code under which a WM_COMMAND is looked up: menus and
// accelerators (no control) all count as a plain command.
inline UINT CommandCode(WPARAM wParam, LPARAM lParam)
{
  return lParam == 0 ? 0 : HIWORD(wParam);
}

} // namespace winframe

// The root of every message map.
class CCmdTarget
{
  public:
    virtual ~CCmdTarget() = default;

    // Runs the entry of this object's map for a command (WM_COMMAND with the
    // given code and identifier); false when none matches.
    virtual bool OnCmdMsg(UINT id, UINT code);

  protected:
    static const winframe::MessageMap * GetThisMessageMap() { return nullptr; }
    virtual const winframe::MessageMap * GetMessageMap() const { return nullptr; }
};

#define DECLARE_MESSAGE_MAP()                                                \
  protected:                                                                 \
    static const ::winframe::MessageMap * GetThisMessageMap();               \
    const ::winframe::MessageMap * GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                               \
  const ::winframe::MessageMap * theClass::GetMessageMap() const             \
  {                                                                          \
    return GetThisMessageMap();                                              \
  }                                                                          \
  const ::winframe::MessageMap * theClass::GetThisMessageMap()               \
  {                                                                          \
    using ThisClass [[maybe_unused]] = theClass;                             \
    using TheBaseClass = baseClass;                                          \
    static const ::winframe::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                    \
      {::winframe::EntryKind::End, 0, 0, 0, nullptr, nullptr}};              \
    static const ::winframe::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                             \
  }

// One entry whose handler body sees `self` (the object as its own class),
// `wParam` and `lParam`.
#define WINFRAME_ENTRY(kind, message, firstId, lastId, registered, ...)      \
  {::winframe::EntryKind::kind, (message), (firstId), (lastId), (registered), \
   [](CCmdTarget & target_, WPARAM wParam, LPARAM lParam) -> LRESULT {       \
     ThisClass & self = static_cast<ThisClass &>(target_);                   \
     (void)self; (void)wParam; (void)lParam;                                 \
     __VA_ARGS__                                                             \
   }},

#define WINFRAME_VOID_CALL(...) __VA_ARGS__; return 0;

// Messages with the raw parameters: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, fn) \
  WINFRAME_ENTRY(Message, message, 0, 0, nullptr, return self.fn(wParam, lParam);)
#define ON_REGISTERED_MESSAGE(variable, fn) \
  WINFRAME_ENTRY(Registered, 0, 0, 0, &(variable), return self.fn(wParam, lParam);)

// Commands: void fn() or, for ranges, void fn(UINT id).
#define ON_COMMAND(id, fn) \
  WINFRAME_ENTRY(Command, 0, id, id, nullptr, WINFRAME_VOID_CALL(self.fn()))
#define ON_COMMAND_RANGE(first, last, fn) \
  WINFRAME_ENTRY(Command, 0, first, last, nullptr, WINFRAME_VOID_CALL(self.fn(static_cast<UINT>(wParam))))
#define ON_CONTROL(code, id, fn) \
  WINFRAME_ENTRY(Command, code, id, id, nullptr, WINFRAME_VOID_CALL(self.fn()))
#define ON_CONTROL_RANGE(code, first, last, fn) \
  WINFRAME_ENTRY(Command, code, first, last, nullptr, WINFRAME_VOID_CALL(self.fn(static_cast<UINT>(wParam))))
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)

// Notifications: void fn(NMHDR *, LRESULT *).
#define ON_NOTIFY(code, id, fn)                                              \
  WINFRAME_ENTRY(Notify, code, id, id, nullptr,                             \
                 LRESULT result_ = 0;                                        \
                 self.fn(reinterpret_cast<NMHDR *>(lParam), &result_);       \
                 return result_;)
#define ON_NOTIFY_RANGE(code, first, last, fn)                               \
  WINFRAME_ENTRY(Notify, code, first, last, nullptr,                        \
                 LRESULT result_ = 0;                                        \
                 self.fn(static_cast<UINT>(wParam), reinterpret_cast<NMHDR *>(lParam), &result_); \
                 return result_;)

// Reflected to the control itself.
#define ON_CONTROL_REFLECT(code, fn) \
  WINFRAME_ENTRY(ReflectedCommand, code, 0, 0, nullptr, WINFRAME_VOID_CALL(self.fn()))
#define ON_NOTIFY_REFLECT(code, fn)                                          \
  WINFRAME_ENTRY(ReflectedNotify, code, 0, 0, nullptr,                      \
                 LRESULT result_ = 0;                                        \
                 self.fn(reinterpret_cast<NMHDR *>(lParam), &result_);       \
                 return result_;)
// HBRUSH CtlColor(CDC *, UINT nCtlColor) for every WM_CTLCOLOR... kind (nCtlColor
// is CTLCOLOR_STATIC, CTLCOLOR_EDIT, ...); a null brush leaves it to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                             \
  WINFRAME_ENTRY(ReflectedMessage, WM_CTLCOLORSTATIC, 0, 0, nullptr,        \
                 CDC dc_(reinterpret_cast<HDC>(wParam));                      \
                 LRESULT brush_ = reinterpret_cast<LRESULT>(                 \
                   self.CtlColor(&dc_, static_cast<UINT>(lParam))); \
                 dc_.Detach();                                               \
                 return brush_;)

// Window messages with cracked parameters, each calling the member of the
// name the class library gives it.
#define ON_WM_CREATE() WINFRAME_ENTRY(Message, WM_CREATE, 0, 0, nullptr, \
  return self.OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));)
#define ON_WM_DESTROY() WINFRAME_ENTRY(Message, WM_DESTROY, 0, 0, nullptr, WINFRAME_VOID_CALL(self.OnDestroy()))
#define ON_WM_CLOSE() WINFRAME_ENTRY(Message, WM_CLOSE, 0, 0, nullptr, WINFRAME_VOID_CALL(self.OnClose()))
#define ON_WM_PAINT() WINFRAME_ENTRY(Message, WM_PAINT, 0, 0, nullptr, WINFRAME_VOID_CALL(self.OnPaint()))
#define ON_WM_TIMER() WINFRAME_ENTRY(Message, WM_TIMER, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnTimer(static_cast<UINT_PTR>(wParam))))
#define ON_WM_MOVE() WINFRAME_ENTRY(Message, WM_MOVE, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))))
#define ON_WM_SYSCOMMAND() WINFRAME_ENTRY(Message, WM_SYSCOMMAND, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnSysCommand(static_cast<UINT>(wParam), lParam)))
#define ON_WM_QUERYDRAGICON() WINFRAME_ENTRY(Message, WM_QUERYDRAGICON, 0, 0, nullptr, \
  return reinterpret_cast<LRESULT>(self.OnQueryDragIcon());)
#define ON_WM_ACTIVATE() WINFRAME_ENTRY(Message, WM_ACTIVATE, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                     HIWORD(wParam) != 0)))
#define ON_WM_VSCROLL() WINFRAME_ENTRY(Message, WM_VSCROLL, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))
#define ON_WM_HSCROLL() WINFRAME_ENTRY(Message, WM_HSCROLL, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnHScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), \
                                    CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))))
#define ON_WM_MOUSEMOVE() WINFRAME_ENTRY(Message, WM_MOUSEMOVE, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam))))
#define ON_WM_LBUTTONDOWN() WINFRAME_ENTRY(Message, WM_LBUTTONDOWN, 0, 0, nullptr, \
  WINFRAME_VOID_CALL(self.OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam))))
#define ON_WM_SETCURSOR() WINFRAME_ENTRY(Message, WM_SETCURSOR, 0, 0, nullptr, \
  return self.OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));)
#define ON_WM_ERASEBKGND() WINFRAME_ENTRY(Message, WM_ERASEBKGND, 0, 0, nullptr, \
  CDC dc_(reinterpret_cast<HDC>(wParam)); LRESULT erased_ = self.OnEraseBkgnd(&dc_); dc_.Detach(); return erased_;)
