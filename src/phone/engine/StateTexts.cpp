/*
 * Turns engine numbers into display text. Call states index an untranslated table, and
 * registration states index a table whose text goes through the translator. SIP and engine status
 * codes are found by binary search in a code-sorted table and then translated. Numbers outside the
 * tables fall back to fixed unknown texts, which are translated as well. NarrowText converts a
 * result to the system's ANSI code page for trace output.
 */
#include "phone/engine/StateTexts.h"

#include "phone/Translator.h"

#include "pbase/core/platform.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// One status code with its untranslated English text, which is what is passed to the translator.
struct CodeText
{
  int code;
  const wchar_t * text;
};

// Sorted by code.
const CodeText StatusTexts[] = {
  { 0, L"" },
  { 100, L"Trying" },
  { 180, L"Ringing" },
  { 181, L"Call forwarded" },
  { 182, L"Queued" },
  { 183, L"Session progress" },
  { 200, L"" },
  { 202, L"Accepted" },
  { 300, L"Redirection: Multiple Choices" },
  { 301, L"Redirection: Moved Permanently" },
  { 302, L"Redirection: Moved Temporarily" },
  { 305, L"Redirection: Use Proxy" },
  { 380, L"Redirection: Alternative Service" },
  { 400, L"Fail: Bad Request" },
  { 401, L"Fail: UnAuthorised" },
  { 402, L"Fail: Payment Required" },
  { 403, L"Fail: Forbidden" },
  { 404, L"Fail: Not Found" },
  { 405, L"Fail: Method Not Allowed" },
  { 406, L"Fail: Not Acceptable" },
  { 407, L"Fail: Proxy Authentication Required" },
  { 408, L"Fail: Request Timeout Expired" },
  { 409, L"Fail: Conflict" },
  { 410, L"Fail: Gone" },
  { 411, L"Fail: Length Required" },
  { 413, L"Fail: Request Entity Too Large" },
  { 414, L"Fail: Request Uri Too Long" },
  { 415, L"Fail: Unsupported Media Type" },
  { 416, L"Fail: Unsupported Uri Scheme" },
  { 420, L"Fail: Bad Extension" },
  { 421, L"Fail: Extension Required" },
  { 423, L"Fail: Interval Too Brief" },
  { 480, L"Fail: Temporarily Unavailable" },
  { 481, L"Fail: Transaction Does Not Exist" },
  { 482, L"Fail: Loop Detected" },
  { 483, L"Fail: Too Many Hops" },
  { 484, L"Fail: Address Incomplete" },
  { 485, L"Fail: Ambiguous" },
  { 486, L"Fail: Busy Here" },
  { 487, L"Fail: Request Terminated" },
  { 488, L"Fail: Not Acceptable Here" },
  { 489, L"Fail: Bad Event" },
  { 491, L"Fail: Request Pending" },
  { 493, L"Fail: Undecipherable" },
  { 500, L"Fail: Internal Server Error" },
  { 501, L"Fail: Not Implemented" },
  { 502, L"Fail: Bad Gateway" },
  { 503, L"Fail: Service Unavailable" },
  { 504, L"Fail: Server Timeout" },
  { 505, L"Fail: Sip Version Not Supported" },
  { 513, L"Fail: Message Too Large" },
  { 600, L"Fail: Busy Everywhere" },
  { 603, L"Fail: Decline" },
  { 604, L"Fail: Does Not Exist Anywhere" },
  { 606, L"Fail: Not Acceptable" },
  { 699, L"Fail: Max Status Code" },
  { StatusAllPortsInUse, L"Fail: All ports is use. Hangup first." },
  { StatusLoginFirst, L"Fail: Login on server first" },
};

// Shared fallback text for registration states outside the table.
const wchar_t UnknownState[] = L"Unknown state";

} // namespace


PString GetCallStateText(int state)
{
  static const char * const texts[] = { "Idle", "Incoming call", "Answering call", "Proceding",
                                        "Outgoing call", "Ringing", "Connected", nullptr, "Disconnected" };
  // Index 7 has no text, so it is reported as unknown, just like -1 or 9.
  if (state < 0 || state >= int(std::size(texts)) || texts[state] == nullptr)
    return "Unknown state";
  return texts[state];
}


std::wstring GetRegistrationStateText(int state)
{
  static const wchar_t * const texts[] = { L"Not registered", L"Registering", L"Unregistering", L"Registered" };
  // An out-of-range state still goes to the translator, as the unknown text.
  const wchar_t * text = state >= 0 && state < int(std::size(texts)) ? texts[state] : UnknownState;
  return Translator::Instance()->Translate(L"SIP::RegistrarState", text);
}


std::wstring GetSipStatusText(int code)
{
  const CodeText * end = std::end(StatusTexts);
  // lower_bound relies on the table's code order, with 700 and 701 at its end; an entry out of
  // order can make present codes come back unknown. For 412, which is absent, the search lands on
  // 413 and the code check below fails.
  const CodeText * found = std::lower_bound(std::begin(StatusTexts), end, code,
                                            [](const CodeText & entry, int value) { return entry.code < value; });
  // Any code not in the table becomes 'Fail: Unknown error' before translation.
  const wchar_t * text = found != end && found->code == code ? found->text : L"Fail: Unknown error";
  return Translator::Instance()->Translate(L"SIP::Errors", text);
}


PString NarrowText(const std::wstring & text)
{
  // Empty input returns at once, without calling the conversion.
  if (text.empty())
    return PString();
  // The first call only measures. With an explicit length the count includes no terminator, so the
  // buffer and the PString hold exactly that many bytes.
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), &narrow[0], size, nullptr, nullptr);
  return PString(narrow.c_str(), size);
}
