// The texts of the engine's call states, registration states and status
// codes, as the window and the trace show them. Callable from any thread.
#pragma once

#include "pbase/core/string/pstring.h"

#include <string>

// The engine's own status codes beside the SIP ones.
enum EngineStatusCode
{
  StatusAllPortsInUse = 700,   // a call was asked for while another is in progress
  StatusLoginFirst = 701       // no account to register with, or a waiting call dropped
};

// Untranslated: "Idle", "Incoming call", ... "Unknown state".
PString GetCallStateText(int state);

// Translated in section "SIP::RegistrarState".
std::wstring GetRegistrationStateText(int state);

// Translated in section "SIP::Errors"; empty for 0 and 200.
std::wstring GetSipStatusText(int code);

// The text in the system's code page, for the trace.
PString NarrowText(const std::wstring & text);
