/*
 * Moves values between a dialog's controls and variables. PrepareCtrl looks up and remembers each
 * control, and the DDX functions read or write its text or check state by the exchange's
 * direction. Numbers are parsed and range-checked on the way in. A bad number goes to Fail, which
 * tells the user, focuses the control and throws, so the variable keeps its old value.
 */
#include "winframe/data_exchange.h"

#include "winframe/app.h"
#include "winframe/trace.h"
#include "winframe/wnd.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

std::wstring ControlText(HWND control)
{
  return CWnd::FromHandle(control)->GetWindowText();
}

void TraceExchange(const CDataExchange & exchange, int id, HWND control, const std::wstring & text)
{
  winframe::Trace(6, std::string("DDX_Text ") + std::to_string(id) + (exchange.m_bSaveAndValidate ? " -> " : " <- ") +
                       winframe::TraceableText(control, text));
}

// The control's text as a decimal number within [minimum, maximum]; false
// when it is not one.
bool ParseNumber(const std::wstring & text, long long minimum, long long maximum, long long & number)
{
  const wchar_t * begin = text.c_str();
  // Leading and trailing white space is allowed: " 42 " gives 42, while "", "  " and "4x" are
  // refused.
  while (std::iswspace(*begin))
    ++begin;
  if (*begin == L'\0')
    return false;
  wchar_t * end = nullptr;
  // errno is cleared so that an ERANGE left from earlier cannot reject a valid number.
  errno = 0;
  const long long parsed = std::wcstoll(begin, &end, 10);
  while (std::iswspace(*end))
    ++end;
  // Refused are overflow of long long and values outside the caller's bounds, e.g. "-1" for a UINT
  // whose minimum is 0.
  if (*end != L'\0' || errno == ERANGE || parsed < minimum || parsed > maximum)
    return false;
  number = parsed;
  return true;
}

template <typename Number>
void ExchangeNumber(CDataExchange * exchange, int id, Number & value, long long minimum, long long maximum,
                    const wchar_t * failure)
{
  HWND control = exchange->PrepareCtrl(id);
  if (control == nullptr)
    return;
  if (!exchange->m_bSaveAndValidate) {
    const std::wstring text = std::to_wstring(value);
    SetWindowTextW(control, text.c_str());
    TraceExchange(*exchange, id, control, text);
    return;
  }
  const std::wstring text = ControlText(control);
  // The raw text is traced before parsing, so a rejected entry still shows in the trace.
  TraceExchange(*exchange, id, control, text);
  long long number = 0;
  if (!ParseNumber(text, minimum, maximum, number))
    exchange->Fail(failure);
  value = static_cast<Number>(number);
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
  // Remembered so that Fail can focus the control most recently prepared.
  lastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (lastControl == nullptr)
    winframe::Trace(3, "Data exchange: the dialog has no control " + std::to_string(id));
  return lastControl;
}


void CDataExchange::Fail(const wchar_t * message)
{
  AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
  if (lastControl != nullptr) {
    ::SetFocus(lastControl);
    ::SendMessageW(lastControl, EM_SETSEL, 0, -1);
  }
  throw DataExchangeFailure();
}


void DDX_Control(CDataExchange * exchange, int id, CWnd & control)
{
  // An object already holding a window is left as it is, so repeated exchanges subclass only once.
  if (control.m_hWnd != nullptr)
    return;
  if (!control.SubclassDlgItem(static_cast<UINT>(id), exchange->m_pDlgWnd))
    winframe::Trace(2, "DDX_Control: control " + std::to_string(id) + " cannot be subclassed");
}


void DDX_Text(CDataExchange * exchange, int id, std::wstring & value)
{
  HWND control = exchange->PrepareCtrl(id);
  if (control == nullptr)
    return;
  if (exchange->m_bSaveAndValidate)
    value = ControlText(control);
  else
    SetWindowTextW(control, value.c_str());
  TraceExchange(*exchange, id, control, value);
}


void DDX_Text(CDataExchange * exchange, int id, int & value)
{
  ExchangeNumber(exchange, id, value, INT_MIN, INT_MAX, L"Enter a whole number.");
}


void DDX_Text(CDataExchange * exchange, int id, UINT & value)
{
  ExchangeNumber(exchange, id, value, 0, UINT_MAX, L"Enter a whole number of 0 or more.");
}


void DDX_Check(CDataExchange * exchange, int id, int & value)
{
  HWND control = exchange->PrepareCtrl(id);
  if (control == nullptr)
    return;
  if (exchange->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessageW(control, BM_GETCHECK, 0, 0));
  else
    ::SendMessageW(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
