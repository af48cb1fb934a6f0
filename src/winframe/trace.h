// The layer's trace lines. The layer has no trace output of its own: the
// application hands it a sink (its own trace), and without one the lines
// are dropped.
#pragma once

#include <string>

#include "pbase/core/platform.h"

namespace winframe {

using TraceSink = void (*)(unsigned level, const std::string & line);

void SetTraceSink(TraceSink sink);
void Trace(unsigned level, const std::string & line);

std::string ToUtf8(const std::wstring & text);

// The text of a control as a trace line may show it: a password edit's text
// is never shown, only masked.
std::string TraceableText(HWND control, const std::wstring & text);

} // namespace winframe
