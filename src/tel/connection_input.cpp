// User input and bandwidth accounting of a connection.
#include "tel/connection.h"

#include "pbase/core/trace.h"
#include "tel/endpoint.h"
#include "tel/filters/rfc2833.h"

namespace {

// Units of 100 bit/s as kbit/s with one decimal.
struct Kilobits
{
  explicit Kilobits(unsigned units) : units(units) { }
  unsigned units;
};

std::ostream & operator<<(std::ostream & strm, const Kilobits & value)
{
  // Tens and remainder of the units, e.g. 645 units print as 64.5.
  return strm << value.units / 10 << '.' << value.units % 10;
}

// Used when SendUserInputTone is given a duration of 0.
const unsigned DefaultToneDuration = 120;   // ms

}  // namespace

bool TelConnection::SetBandwidthAvailable(unsigned newBandwidth, bool force)
{
  PTRACE(3, "TelCon\tSetting bandwidth to " << newBandwidth << "00b/s on connection " << *this);
  const unsigned used = GetBandwidthUsed();
  // A limit below the current use is refused unless forced.
  if (newBandwidth < used && !force)
    return false;
  // Clamped instead of wrapping: 640 with 0 used gives 640, and a forced 50 with 80 used gives 0.
  bandwidthAvailable = newBandwidth < used ? 0 : newBandwidth - used;
  return true;
}

unsigned TelConnection::GetBandwidthUsed() const
{
  // The base leg tracks no use, so SetBandwidthAvailable never refuses unless this is overridden.
  PTRACE(3, "TelCon\tBandwidth used is " << 0 << "00b/s for " << *this);
  return 0;
}

bool TelConnection::SetBandwidthUsed(unsigned releasedBandwidth, unsigned requiredBandwidth)
{
  if (releasedBandwidth != 0)
    PTRACE(3, "TelCon\tBandwidth release of " << Kilobits(releasedBandwidth) << "kb/s");
  // Added back before the request is checked, so one call can swap one share for another: 100
  // available, 50 released and 120 required leaves 30.
  bandwidthAvailable += releasedBandwidth;

  if (requiredBandwidth != 0)
    PTRACE(3, "TelCon\tBandwidth request of " << Kilobits(requiredBandwidth) << "kb/s, available: "
              << Kilobits(bandwidthAvailable) << "kb/s");

  // On refusal the released amount stays added and nothing is taken.
  if (requiredBandwidth > bandwidthAvailable) {
    PTRACE(2, "TelCon\tAvailable bandwidth exceeded on " << *this);
    return false;
  }
  bandwidthAvailable -= requiredBandwidth;
  return true;
}

void TelConnection::SetSendUserInputMode(SendUserInputModes mode)
{
  PTRACE(2, "TEL\tSetting default User Input send mode to " << mode);
  sendUserInputMode = mode;
}

TelConnection::SendUserInputModes TelConnection::GetSendUserInputMode() const
{
  return sendUserInputMode;
}

TelConnection::SendUserInputModes TelConnection::GetRealSendUserInputMode() const
{
  return GetSendUserInputMode();
}

bool TelConnection::SendUserInputString(const PString & value)
{
  for (PINDEX i = 0; i < value.GetLength(); ++i) {
    // Stops at the first tone that fails; an empty string returns true.
    if (!SendUserInputTone(value[i], 0))
      return false;
  }
  return true;
}

bool TelConnection::SendUserInputTone(char tone, unsigned duration)
{
  // Without a handler no tone can be sent by the base leg.
  if (rfc2833Handler == nullptr)
    return false;
  return rfc2833Handler->SendTone(tone, duration != 0 ? duration : DefaultToneDuration);
}

void TelConnection::OnUserInputString(const PString & value)
{
  endpoint.OnUserInputString(*this, value);
}

void TelConnection::OnUserInputTone(char tone, unsigned duration)
{
  endpoint.OnUserInputTone(*this, tone, static_cast<int>(duration));
}

bool TelConnection::WaitForUserInput(const PTimeInterval & timeout)
{
  return userInputAvailable.Wait(timeout);
}

PString TelConnection::GetUserInput(unsigned timeout)
{
  PString input;
  // Takes all text gathered since the last read, which may be several pieces appended by
  // SetUserInput.
  if (WaitForUserInput(PTimeInterval(0, static_cast<long>(timeout)))) {
    PScopedLock lock(userInputMutex);
    input = userInputString;
    userInputString = PString();
  }
  return input;
}

bool TelConnection::SetUserInput(const PString & input)
{
  {
    PScopedLock lock(userInputMutex);
    userInputString += input;
  }
  // Each call signals, so a reader that starts waiting after the text arrived still wakes.
  return userInputAvailable.Signal();
}

PString TelConnection::CutAtTerminator(const PString & input, const char * terminators, bool & stop)
{
  // Null terminators disable the search. E.g. "12#4" with "#\r\n" gives "12" and stop true; "123"
  // gives "123" and stop false.
  const PINDEX end = terminators != nullptr ? input.FindOneOf(terminators) : PMaxIndex;
  stop = end != PMaxIndex;
  return stop ? input.Left(end) : input;
}

PString TelConnection::ReadUserInput(const char * terminators, unsigned lastDigitTimeout, unsigned firstDigitTimeout)
{
  PTRACE(3, "TelCon\tReadUserInput from " << *this);

  // The prompt runs only around the wait for the first input.
  PromptUserInput(true);
  const PString first = GetUserInput(firstDigitTimeout);
  PromptUserInput(false);

  // No first input within firstDigitTimeout returns the empty text.
  if (first.IsEmpty()) {
    PTRACE(3, "TelCon\tReadUserInput first character timeout on " << *this);
    return first;
  }

  // What was typed before a terminator in the same piece of input counts.
  bool stop;
  PString input = CutAtTerminator(first, terminators, stop);
  // Each later piece must arrive within lastDigitTimeout; on time-out the text gathered so far is
  // returned without a terminator having been seen.
  while (!stop) {
    const PString next = GetUserInput(lastDigitTimeout);
    if (next.IsEmpty()) {
      PTRACE(3, "TelCon\tReadUserInput last character timeout on " << *this);
      break;
    }
    input += CutAtTerminator(next, terminators, stop);
  }
  return input;
}

bool TelConnection::PromptUserInput(bool)
{
  return true;
}

void TelConnection::OnUserInputInlineRFC2833(TelRFC2833Info & info, int)
{
  // Events with zero duration are skipped; the duration, in RTP timestamp units, is divided by 8,
  // e.g. 960 gives 120.
  if (info.GetDuration() != 0)
    OnUserInputTone(info.GetTone(), info.GetDuration() / 8);
}

void TelConnection::OnUserInputInBandDTMF(RTP_DataFrame & frame, int)
{
  // The payload is read as 16-bit samples, so its byte count is halved: 320 bytes give 160
  // samples.
  const PString digits = dtmfDecoder.Decode(reinterpret_cast<const short *>(frame.GetPayloadPtr()),
                                            frame.GetPayloadSize() / 2);
  if (digits.IsEmpty())
    return;
  PTRACE(1, "DTMF detected. " << digits);
  // Each decoded digit becomes its own tone event with no duration.
  for (PINDEX i = 0; i < digits.GetLength(); ++i)
    OnUserInputTone(digits[i], 0);
}
