/*
 * Builds the main window's display texts from call data: durations and minutes begun, grouped
 * balances, the call-time and credit-time templates, the call-state and end-of-call status lines,
 * the button captions and the normalised dial number. A template is first looked up through the
 * Translator in a named section, and ReplaceAll then fills its {...} placeholders, so a
 * translation may move or drop any placeholder. ToCString turns the narrow PStrings of party
 * names, SIP texts and formatted durations into wide text before they are inserted.
 */
#include "app/StatusTexts.h"

#include "phone/Translator.h"
#include "phone/engine/StateTexts.h"

#include "pbase/core/platform.h"
#include "pbase/core/string/regex.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

// Converts through the ANSI code page into a buffer as long as the byte length, which is enough
// because every character there takes at least one byte. A failed conversion writes 0 characters
// and leaves an empty string.
std::wstring ToCString(const PString & text)
{
  const int length = static_cast<int>(text.GetLength());
  if (length == 0)
    return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  const int written = MultiByteToWideChar(CP_ACP, 0, static_cast<const char *>(text), length, &wide[0], length);
  wide.resize(static_cast<size_t>(written > 0 ? written : 0));
  return wide;
}


PString ToPString(const std::wstring & text)
{
  return NarrowText(text);
}


std::wstring Tr(const wchar_t * section, const std::wstring & text)
{
  return Translator::Instance()->Translate(section, text);
}


void ReplaceAll(std::wstring & text, const std::wstring & placeholder, const std::wstring & value)
{
  // The search resumes just past the inserted value, so a value that itself contains the
  // placeholder is not replaced again.
  for (size_t at = text.find(placeholder); at != std::wstring::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}


// Minutes and seconds are taken modulo 60, and the hours are the whole quotient. For example,
// 3,725,000 ms gives hours 1, minutes 2 and seconds 5, printed as "1 2:05", while 125,000 ms
// prints "2:05".
PString FormatDuration(const PTimeInterval & interval)
{
  const PInt64 ms = interval.GetMilliSeconds();
  const unsigned hours = static_cast<unsigned>(ms / 3600000);
  const unsigned minutes = static_cast<unsigned>((ms / 60000) % 60);
  const unsigned seconds = static_cast<unsigned>((ms / 1000) % 60);
  // A whole hour already shows its hour: "0:00" would read as no time.
  if (static_cast<uint32_t>(ms) >= 3600000u)
    return psprintf("%u %u:%02u", hours, minutes, seconds);
  return psprintf("%u:%02u", minutes, seconds);
}


long long MinutesBegun(const PTimeInterval & interval)
{
  // Adding 59,000 before dividing counts every minute that has at least one second in it: 1,000 ms
  // gives 1, 61,000 ms gives 2, and anything under one second gives 0.
  return (interval.GetMilliSeconds() + 59000) / 60000;
}


std::wstring FormatBalanceText(double balance, const BalanceFormat & format)
{
  const int precision = format.precision < 0 || format.precision > 7 ? 2 : format.precision;
  const std::wstring delimiter = format.delimiter.size() > 1 ? L" " : format.delimiter;
  const std::wstring point = format.point.size() == 1 ? format.point : L".";

  double integral = 0.0;
  const double fraction = std::modf(balance, &integral);
  std::wstring text;
  if (integral == 0.0) {
    text = L"0";
  }
  else {
    uint32_t n = static_cast<uint32_t>(std::fabs(integral));
    wchar_t group[32];
    // Digits are built from the right, three at a time, and every group but the leftmost is
    // zero-padded and prefixed with the delimiter. For example, 1234567 with "," becomes ",567",
    // then ",234,567", then "1,234,567"; an empty delimiter gives "1234567".
    while (n > 0) {
      const uint32_t q = n / 1000, r = n % 1000;
      if (q == 0)
        std::swprintf(group, 32, L"%u", r);
      else
        std::swprintf(group, 32, L"%ls%03u", delimiter.c_str(), r);
      text = group + text;
      n = q;
    }
  }
  // The sign is added after grouping because the groups are built from the magnitude, so a balance
  // of -0.5 still shows as "-0".
  if (balance < 0)
    text = L"-" + text;
  if (precision > 0) {
    // The fraction is scaled and cut toward zero, so a fraction of 0.891 at precision 2 prints
    // "89". %0*u pads to the precision, so 0.07 at precision 2 prints "07" rather than "7".
    const uint32_t digits = static_cast<uint32_t>(std::fabs(fraction) * std::pow(10.0, precision));
    wchar_t decimals[32];
    std::swprintf(decimals, 32, L"%0*u", precision, digits);
    text += point + decimals;
  }
  return text;
}


// {CALL-TIME} is the clock-style duration and {CALL-TIME-MINS} is the minutes begun, so a
// 61-second call fills them as "1:01" and "2".
std::wstring FillCallTime(const std::wstring & format, const PTimeInterval & duration, const PString & remoteParty)
{
  std::wstring text = format;
  ReplaceAll(text, L"{CALL-TIME}", ToCString(FormatDuration(duration)));
  ReplaceAll(text, L"{CALL-TIME-MINS}", std::to_wstring(MinutesBegun(duration)));
  ReplaceAll(text, L"{REMOTE-PARTY}", ToCString(remoteParty));
  return text;
}


namespace {

// {CREDIT-TIME} and {CREDIT-TIME-MINS} take the same remaining values as their -REMAINING names.
void FillCredit(std::wstring & text, const std::wstring & total, const std::wstring & totalMinutes,
                const std::wstring & remaining, const std::wstring & remainingMinutes)
{
  ReplaceAll(text, L"{CREDIT-TIME-TOTAL-MINS}", totalMinutes);
  ReplaceAll(text, L"{CREDIT-TIME-TOTAL}", total);
  ReplaceAll(text, L"{CREDIT-TIME-REMAINING-MINS}", remainingMinutes);
  ReplaceAll(text, L"{CREDIT-TIME-REMAINING}", remaining);
  ReplaceAll(text, L"{CREDIT-TIME-MINS}", remainingMinutes);
  ReplaceAll(text, L"{CREDIT-TIME}", remaining);
}

} // namespace

std::wstring FillCreditTime(const std::wstring & format, const CreditState & credit, const PTimeInterval & duration)
{
  std::wstring text = format;
  // The credit is unknown only when the provider gave no credit time and there is either no
  // balance or no rate to derive it from. This check comes first, so a zero rate with a zero
  // balance and no credit time still shows "N/A".
  if (!credit.creditTimeValid && (credit.balance == 0.0 || !credit.rateValid)) {
    FillCredit(text, L"N/A", L"N/A", L"N/A", L"N/A");
    return text;
  }
  // A valid rate of 0 is caught here, before the division below would divide by it.
  if (credit.rateValid && credit.rate == 0.0) {
    FillCredit(text, L"FREE CALL", L"FREE CALL", L"FREE CALL", L"FREE CALL");
    return text;
  }
  // The rate is per minute, so rate / 60 is the rate per second: a balance of 5.00 at 0.10 a
  // minute gives 3,000 seconds.
  const PInt64 seconds = credit.creditTimeValid ? PInt64(credit.creditTime)
                                                : static_cast<PInt64>(credit.balance / (credit.rate / 60.0));
  const PTimeInterval total(seconds * 1000);
  // The remaining time is clamped at zero. With 3,000 seconds of credit and a 600-second call, the
  // total fills as "50:00" and 50, and the remainder as "40:00" and 40. The whole minutes here are
  // truncated, not counted as begun.
  const PTimeInterval remaining(total > duration ? total.GetMilliSeconds() - duration.GetMilliSeconds() : 0);
  FillCredit(text, ToCString(FormatDuration(total)), std::to_wstring(total.GetMilliSeconds() / 60000),
             ToCString(FormatDuration(remaining)), std::to_wstring(remaining.GetMilliSeconds() / 60000));
  return text;
}


std::wstring GetCallErrorText(int code, const std::wstring & sipText)
{
  // The translated template may hold {ERROR}, {SIP-CODE} and {SIP-TEXT} in any order; only those
  // present are filled.
  std::wstring text = Tr(L"Main::Status", L"Call {ERROR}");
  ReplaceAll(text, L"{ERROR}", GetSipStatusText(code));
  ReplaceAll(text, L"{SIP-CODE}", std::to_wstring(code));
  ReplaceAll(text, L"{SIP-TEXT}", sipText);
  return text;
}


std::wstring GetDisconnectReasonText(int endReason, const PString & party)
{
  static const wchar_t * const texts[] = {
    L"Call with {REMOTE-PARTY} completed",
    L"Did not accept incoming call from {REMOTE-PARTY}",
    L"Refused incoming call from {REMOTE-PARTY}",
    L"{REMOTE-PARTY} has cleared the call",
    L"{REMOTE-PARTY} has rejected your call",
    L"{REMOTE-PARTY} did not answer your call",
    L"{REMOTE-PARTY} has aborted the call",
    L"Call with {REMOTE-PARTY} ended abnormally",
    L"Network error calling {REMOTE-PARTY}",
    L"Server has cleared a call",
    L"Server could find user {REMOTE-PARTY}",
    L"Call to {REMOTE-PARTY} aborted, insufficient bandwidth",
    L"Could not find common codec with {REMOTE-PARTY}",
    L"Disconnected because call was forwarded",
    L"Call to {REMOTE-PARTY} forbidden",
    nullptr,
    nullptr,
    L"{REMOTE-PARTY} is busy. Try later",
    L"{REMOTE-PARTY} is not available. Try later",
    L"{REMOTE-PARTY} could not be reached",
    L"No phone running for {REMOTE-PARTY}",
    L"{REMOTE-PARTY} is not online",
    L"Call disconnected because of temporary error. Try later",
    L"Call disconnected because of unknown error",
    L"Call disconnected due to duration limit",
  };
  // The table runs from 0 to 24. Reasons outside 1..24, and reasons 15 and 16 whose entries are
  // null, fall back to entry 0's completed-call text.
  const wchar_t * source = endReason >= 1 && endReason <= 24 ? texts[endReason] : nullptr;
  std::wstring text = Tr(L"Call::DisconnectReason", source != nullptr ? source : texts[0]);
  ReplaceAll(text, L"{REMOTE-PARTY}", ToCString(party));
  return text;
}


std::wstring GetCallStateStatusText(int state, const PString & party, int sipCode, const PString & sipText,
                                    int endReason)
{
  // An ended call (state 8) with a SIP code reports the SIP error, with its text first translated
  // in section "SIP::StatusText". Without a code it reports the end reason instead.
  if (state == 8 && sipCode != 0)
    return GetCallErrorText(sipCode, Tr(L"SIP::StatusText", ToCString(sipText)));
  if (state == 8)
    return GetDisconnectReasonText(endReason, party);
  static const wchar_t * const texts[] = {
    L"",
    L"Incoming call from {REMOTE-PARTY}",
    L"Answering call from {REMOTE-PARTY}",
    L"Trying to call {REMOTE-PARTY}",
    L"Calling to {REMOTE-PARTY}",
    L"{REMOTE-PARTY} is ringing",
    L"Talking to {REMOTE-PARTY}",
    L"Hanging up call with {REMOTE-PARTY}",
  };
  // States outside 0..7 translate an empty text, as state 0 does.
  std::wstring text = Tr(L"Call::Status", state >= 0 && state <= 7 ? texts[state] : L"");
  ReplaceAll(text, L"{REMOTE-PARTY}", ToCString(party));
  return text;
}


std::pair<std::wstring, std::wstring> GetButtonCaptions(int state)
{
  // State 1 is the incoming-call state of the status table, so its buttons answer or reject; state
  // 6, talking, offers Dial.
  const wchar_t * call = state == 1 ? L"Answer" : state == 6 ? L"Dial" : L"Call";
  const wchar_t * cancel = state == 1 ? L"Reject" : L"Cancel";
  return { Tr(L"Main::Buttons", call), Tr(L"Main::Buttons", cancel) };
}


PString NormaliseDialNumber(const PString & number)
{
  PString normal = number;
  // Blanks are removed before the '+' check, so " +12 34" becomes "1234"; only one leading '+' is
  // dropped.
  normal.Replace(" ", "", true);
  if (!normal.IsEmpty() && normal[0] == '+')
    normal = normal.Mid(1);
  const PRegularExpression address("^[0-9]{1,3}\\*[0-9]{1,3}\\*[0-9]{1,3}\\*[0-9]{1,3}$", REG_EXTENDED);
  PINDEX start = 0;
  if (address.Execute(normal, start)) {
    PString rest = normal.Mid(start);
    rest.Replace("*", ".", true);
    normal = normal.Left(start) + rest;
  }
  return normal;
}
