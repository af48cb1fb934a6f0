/*
 * Keeps one process-wide trace sink in an atomic pointer, so any thread can replace it or trace
 * through it. Also converts wide text to UTF-8 for trace lines and masks the text of password
 * edits.
 */
#include "winframe/trace.h"

#include <atomic>

namespace winframe {
namespace {

std::atomic<TraceSink> currentSink{nullptr};

} // namespace

void SetTraceSink(TraceSink sink)
{
  currentSink = sink;
}


void Trace(unsigned level, const std::string & line)
{
  // The sink is loaded once, so a concurrent SetTraceSink(nullptr) cannot clear it between the
  // test and the call.
  if (TraceSink sink = currentSink.load())
    sink(level, line);
}


std::string ToUtf8(const std::wstring & text)
{
  if (text.empty())
    return std::string();
  // The first call only measures the UTF-8 length; the second fills a buffer of exactly that size.
  // Empty text returns early because a zero-length source makes the measuring call fail.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr,
                      nullptr);
  return result;
}


std::string TraceableText(HWND control, const std::wstring & text)
{
  // The class name is checked as well because the same style bit can mean something else in other
  // control classes.
  if (control != nullptr && (GetWindowLongW(control, GWL_STYLE) & ES_PASSWORD) != 0) {
    wchar_t className[16] = {};
    GetClassNameW(control, className, 16);
    if (lstrcmpiW(className, L"Edit") == 0)
      return "<password hidden>";
  }
  return ToUtf8(text);
}

} // namespace winframe
