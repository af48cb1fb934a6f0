// The texts the main window builds from numbers: durations, balances, the
// call time and remaining credit, the call-state and end-of-call texts, the
// button captions of a call state, and the number actually dialled. Pure
// functions of their arguments and the translator.
#pragma once

#include "pbase/core/string/pstring.h"
#include "pbase/core/timeinterval.h"

#include <string>
#include <utility>

// Every occurrence of the placeholder replaced.
void ReplaceAll(std::wstring & text, const std::wstring & placeholder, const std::wstring & value);

// "%u:%02u" (minutes, seconds) up to an hour, "%u %u:%02u" above it.
PString FormatDuration(const PTimeInterval & interval);

// Minutes begun: (milliseconds + 59,000) / 60,000.
long long MinutesBegun(const PTimeInterval & interval);

struct BalanceFormat
{
  int precision;          // digits after the point; outside 0..7 acts as 2
  std::wstring delimiter; // between groups of three; longer than one acts as " "
  std::wstring point;     // anything but one character acts as "."
};

// The balance with its integer part in groups of three and its fraction
// truncated, never rounded up, to the precision.
std::wstring FormatBalanceText(double balance, const BalanceFormat & format);

// What the credit part of the call-time display knows.
struct CreditState
{
  bool creditTimeValid;
  int creditTime;      // seconds the provider reported
  double balance;
  double rate;         // per minute
  bool rateValid;
};

// The call-time template with "{CALL-TIME}", "{CALL-TIME-MINS}" and
// "{REMOTE-PARTY}" filled.
std::wstring FillCallTime(const std::wstring & format, const PTimeInterval & duration, const PString & remoteParty);

// The credit-time template with its six credit placeholders filled: "N/A"
// without a way to know the credit, "FREE CALL" for a rate of 0, else the
// total and what remains after the call's duration.
std::wstring FillCreditTime(const std::wstring & format, const CreditState & credit, const PTimeInterval & duration);

// The status of a call state (section "Call::Status"), "{REMOTE-PARTY}"
// filled; an end with a SIP code gives the "Call {ERROR}" text, one without
// the end reason's text.
std::wstring GetCallStateStatusText(int state, const PString & party, int sipCode, const PString & sipText,
                                    int endReason);

// The end-of-call text of an end reason (section "Call::DisconnectReason").
std::wstring GetDisconnectReasonText(int endReason, const PString & party);

// "Call {ERROR}" of section "Main::Status" with the code's status text.
std::wstring GetCallErrorText(int code, const std::wstring & sipText);

// The Call and Cancel captions of a call state (section "Main::Buttons").
std::pair<std::wstring, std::wstring> GetButtonCaptions(int state);

// The number as the engine dials it: blanks and one leading '+' removed,
// four star-separated groups of one to three digits turned into a dotted
// address.
PString NormaliseDialNumber(const PString & number);

// The text converted from the ANSI code page to a wide string, and back.
std::wstring ToCString(const PString & text);
PString ToPString(const std::wstring & text);

// The translation in the section.
std::wstring Tr(const wchar_t * section, const std::wstring & text);
