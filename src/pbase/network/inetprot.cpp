/*
 * Provides a line-based protocol channel over a TCP socket. ReadLine pulls characters through
 * Read, which serves a push-back stack before the connection. ReadAhead refills that stack with
 * input that is already waiting, so the line parser can look ahead and push characters back. A
 * command goes out through WriteLine as a word from commandNames plus a parameter. ReadResponse
 * gathers numeric replies and their continuation lines into lastResponseCode and lastResponseInfo.
 * Connect and Accept create a socket and pass it to AttachSocket, which makes it this channel's
 * base or records why it failed.
 */
#include "pbase/network/inetprot.h"

#include "pbase/core/string/ascii.h"
#include "pbase/network/sockets/tcpsock.h"

#include <cerrno>

namespace {

// Bytes taken from the connection in one look-ahead while reading a line.
const PINDEX ReadAheadSize = 1000;

// Step by which a line being read grows.
const PINDEX LineGrowStep = 100;

// The count rounded down to whole 256-byte blocks: push-back buffer sizes.
PINDEX PushBackSize(PINDEX count)
{
  // Callers add 256 or 255 before rounding, so the size covers what is stored: 0 + 256 gives 256,
  // and pushing 1000 bytes onto 0 gives 1255, rounded to 1024.
  return count & ~static_cast<PINDEX>(255);
}

} // namespace


// lastResponseCode starts at -1, so the state before any response reads like a failed one;
// maxLineLength PMaxIndex sets no usable limit.
PInternetProtocol::PInternetProtocol(const char * service, PINDEX cmdCount, char const * const * cmdNames)
  : defaultService(service)
  , commandNames(cmdCount, cmdNames, true)
  , unReadCount(0)
  , readLineTimeout(0, 10)
  , maxLineLength(PMaxIndex)
  , lastResponseCode(-1)
{
  // This time-out covers the first character of each line, plain reads and connects;
  // readLineTimeout applies inside a line.
  SetReadTimeout(PTimeInterval(0, 0, 10));
}

bool PInternetProtocol::Read(void * buffer, PINDEX length)
{
  char * bytes = static_cast<char *>(buffer);
  PINDEX taken = 0;
  // Characters are popped from the end of unReadBuffer, which UnRead fills in reverse, so they
  // come out in their original order; a drained buffer is released.
  if (length > 0 && unReadCount > 0) {
    const char * pushed = unReadBuffer;
    while (taken < length && unReadCount > 0)
      bytes[taken++] = pushed[--unReadCount];
    if (unReadCount == 0)
      unReadBuffer.SetSize(0);
  }

  if (taken == length && taken > 0) {
    lastReadCount = taken;
    SetErrorValues(ErrNone, 0, ReadGroup);
    return true;
  }

  // The base read sets lastReadCount to its own count; adding taken makes the total include the
  // pushed-back bytes, so a request met partly from the stack succeeds even if the connection
  // yields nothing.
  PIndirectChannel::Read(bytes + taken, length - taken);
  lastReadCount += taken;
  return lastReadCount > 0;
}

void PInternetProtocol::UnRead(int ch)
{
  // Rounding unReadCount + 256 down to 256 leaves room for one more character (300 stored gives
  // 512); the first test keeps that sum within PINDEX, and on either failure the character is
  // dropped.
  if (unReadCount >= PMaxIndex - 256 || !unReadBuffer.SetSize(PushBackSize(unReadCount + 256)))
    return;
  unReadBuffer.GetPointer()[unReadCount++] = static_cast<char>(ch);
}

void PInternetProtocol::UnRead(const void * buffer, PINDEX length)
{
  // The bound keeps unReadCount + length + 255 within PINDEX; a null buffer or a non-positive
  // length pushes nothing.
  if (buffer == nullptr || length <= 0 || length > PMaxIndex - 255 - unReadCount)
    return;
  if (!unReadBuffer.SetMinSize(PushBackSize(unReadCount + length + 255)))
    return;
  char * pushed = unReadBuffer.GetPointer();
  const char * bytes = static_cast<const char *>(buffer);
  // Stored backwards: reading takes characters from the end.
  while (length > 0)
    pushed[unReadCount++] = bytes[--length];
}

void PInternetProtocol::UnRead(const PString & text)
{
  UnRead(static_cast<const char *>(text), text.GetLength());
}

void PInternetProtocol::ReadAhead()
{
  const PTimeInterval lineTimeout = GetReadTimeout();
  // A zero time-out returns only bytes that are already waiting; the line time-out is restored
  // even when nothing came.
  SetReadTimeout(0);
  char buffer[ReadAheadSize];
  if (PIndirectChannel::Read(buffer, sizeof(buffer)))
    UnRead(buffer, GetLastReadCount());
  SetReadTimeout(lineTimeout);
}

bool PInternetProtocol::ReadLine(PString & line, bool allowContinuation)
{
  line.MakeEmpty();

  // Only the first character waits under the normal read time-out; after it, readLineTimeout
  // applies.
  int c = ReadChar();
  if (c < 0)
    return false;

  const PTimeInterval savedTimeout = GetReadTimeout();
  SetReadTimeout(readLineTimeout);

  PCharArray text;
  PINDEX count = 0;
  PINDEX taken = 0;  // every character of the line, backspaces too
  bool gotEnd = false;
  while (c >= 0 && !gotEnd) {
    // taken counts everything except CR and LF, so backspaces, the characters they erase and
    // continuation blanks all count toward maxLineLength.
    if (c != '\n' && c != '\r' && ++taken > maxLineLength) {
      SetErrorValues(ErrBufferTooSmall, 0, ReadGroup);
      break;
    }
    if (unReadCount == 0)
      ReadAhead();

    switch (c) {
      case '\b':
      case 127:
        // Backspace and DEL remove the last stored character and are not stored themselves; at the
        // start of a line they do nothing.
        if (count > 0)
          --count;
        c = ReadChar();
        break;

      case '\n':
        gotEnd = true;
        break;

      case '\r':
        c = ReadChar();
        // After CR CR, a following LF makes all three one line end. Otherwise the second CR and
        // the character after it are pushed back, CR last so it is read first: "a\r\rb" gives "a",
        // then an empty line, then "b".
        if (c == '\r') {
          // CR CR LF is one line end; anything else after CR CR starts anew.
          c = ReadChar();
          if (c != '\n') {
            if (c >= 0)
              UnRead(c);
            UnRead('\r');
          }
        }
        else if (c >= 0 && c != '\n')
          UnRead(c);
        gotEnd = true;
        break;

      default:
        // The array grows by LineGrowStep only when it is full, so a 250-character line resizes
        // three times (to 100, 200 and 300).
        if (count >= text.GetSize() && !text.SetSize(count + LineGrowStep)) {
          c = -1;  // out of memory: the line is cut off here
          break;
        }
        text.GetPointer()[count++] = static_cast<char>(c);
        c = ReadChar();
    }

    // Only a non-empty line can be continued, so an empty line, such as the one ending a header
    // block, ends the read. With "Subject: a" followed by " b", the blank goes through the default
    // case on the next pass, giving "Subject: a b".
    if (gotEnd && count > 0 && allowContinuation) {
      c = ReadChar();
      if (c == ' ' || c == '\t')
        gotEnd = false;  // the blank stays part of the joined line
      else if (c >= 0)
        UnRead(c);
    }
  }

  // Restored on every way out of the loop, including the length limit and end of input.
  SetReadTimeout(savedTimeout);
  // Text gathered before a failure is still returned, together with false.
  if (count > 0)
    line = PString(static_cast<const char *>(text), count);
  return gotEnd;
}

bool PInternetProtocol::WriteLine(const PString & line)
{
  // Text with no CR or LF, the empty string included, is sent in one write with CR LF added.
  if (line.FindOneOf("\r\n") == PMaxIndex)
    return WriteString(line + "\r\n");

  const PStringArray lines = line.Lines();
  for (PINDEX i = 0; i < lines.GetSize(); ++i) {
    if (!WriteString(lines[i] + "\r\n"))
      return false;
  }
  return true;
}

bool PInternetProtocol::WriteCommand(PINDEX cmdNumber, const PString & param)
{
  if (cmdNumber < 0 || cmdNumber >= commandNames.GetSize())
    return false;
  if (param.IsEmpty())
    return WriteLine(commandNames[cmdNumber]);
  return WriteLine(commandNames[cmdNumber].ConcatWithSpace(param));
}

bool PInternetProtocol::WriteCommand(PINDEX cmdNumber)
{
  return WriteCommand(cmdNumber, PString());
}

bool PInternetProtocol::ReadCommand(PINDEX & cmdNumber, PString & args)
{
  PString line;
  do {
    if (!ReadLine(line))
      return false;
  } while (line.IsEmpty());

  const PINDEX space = line.Find(' ');
  const PString word = space != PMaxIndex ? line.Left(space) : line;

  cmdNumber = PMaxIndex;
  // Matching ignores case, and the first matching entry wins, so a duplicate word resolves to the
  // lower index.
  for (PINDEX i = 0; i < commandNames.GetSize(); ++i) {
    if (word.EqualsIgnoringCase(commandNames[i])) {
      cmdNumber = i;
      break;
    }
  }

  // An unknown word keeps the whole line in args; a known word gives whatever follows the first
  // space ("USER name" gives "name"), or empty args when there is no space.
  if (cmdNumber == PMaxIndex)
    args = line;
  else
    args = space != PMaxIndex ? line.Mid(space + 1) : PString();
  return true;
}

bool PInternetProtocol::WriteResponse(const PString & code, const PString & info)
{
  if (info.FindOneOf("\r\n") == PMaxIndex)
    return WriteString(code.ConcatWithSpace(info + "\r\n"));

  PStringArray lines = info.Lines();
  if (lines.GetSize() == 0)
    lines[0] = PString();
  const PINDEX last = lines.GetSize() - 1;
  // Each line except the last carries '-' after the code so the reader keeps going: "250" with
  // "a\nb" gives "250-a" and then "250 b".
  for (PINDEX i = 0; i < last; ++i) {
    if (!WriteString(code + "-" + lines[i] + "\r\n"))
      return false;
  }
  return WriteString(code.ConcatWithSpace(lines[last] + "\r\n"));
}

bool PInternetProtocol::WriteResponse(unsigned code, const PString & info)
{
  // %03u pads to three digits: 5 becomes "005", and 250 stays "250".
  return WriteResponse(psprintf("%03u", code), info);
}

PINDEX PInternetProtocol::ParseResponse(const PString & line)
{
  const PINDEX mark = line.FindOneOf(" -");
  // A line with neither a space nor a dash has no code: the code is -1, the whole line becomes the
  // info, and the response counts as complete.
  if (mark == PMaxIndex) {
    lastResponseCode = -1;
    lastResponseInfo = line;
    return 0;
  }

  // "250-first" gives code 250 and info "first", and returns 3. A dash at position 0 returns 0 and
  // so counts as complete.
  lastResponseCode = static_cast<int>(line.Left(mark).AsInteger());
  lastResponseInfo = line.Mid(mark + 1);
  return line[mark] == ' ' ? 0 : mark;
}

bool PInternetProtocol::ReadResponse()
{
  PString line;
  if (!ReadLine(line)) {
    lastResponseCode = -1;
    // A read error keeps its own text; a clean end of input is reported as a remote shutdown and
    // flagged as a protocol failure.
    if (GetErrorCode(ReadGroup) != ErrNone)
      lastResponseInfo = GetErrorText(ReadGroup);
    else {
      lastResponseInfo = "Remote shutdown";
      SetProtocolFailure();
    }
    return false;
  }

  const PINDEX mark = ParseResponse(line);
  if (mark == 0)
    return true;

  const PString prefix = line.Left(mark);
  const char continuation = line[mark];
  // The loop runs while the latest line carries the continuation mark, or while it neither starts
  // with a digit nor has the prefix. "250-a", "  more", "250 c" give info "a\n  more\nc", and the
  // code stays 250.
  while (line[mark] == continuation || (!PAsciiIsDigit(line[0]) && line.Left(mark) != prefix)) {
    lastResponseInfo += '\n';
    // On a failure part-way, the info keeps the lines read so far plus the error text, and the
    // code stays that of the first line.
    if (!ReadLine(line)) {
      if (GetErrorCode(ReadGroup) != ErrNone)
        lastResponseInfo += GetErrorText(ReadGroup);
      else
        SetProtocolFailure();
      return false;
    }
    if (line.Left(mark) == prefix)
      lastResponseInfo += line.Mid(mark + 1);
    else
      lastResponseInfo += line;
  }
  return true;
}

bool PInternetProtocol::ReadResponse(int & code, PString & info)
{
  const bool ok = ReadResponse();
  code = lastResponseCode;
  info = lastResponseInfo;
  return ok;
}

void PInternetProtocol::DiscardWaitingInput()
{
  const PTimeInterval savedTimeout = GetReadTimeout();
  SetReadTimeout(0);
  // A zero time-out consumes only what has already arrived, so a late reply to an earlier command
  // is not taken as the answer to the next one.
  while (ReadChar() >= 0)
    ;
  SetReadTimeout(savedTimeout);
}

int PInternetProtocol::ExecuteCommand(PINDEX cmdNumber, const PString & param)
{
  DiscardWaitingInput();
  // -1 stands for both a failed write and a failed read, even when a partly read response has
  // already set lastResponseCode.
  if (!WriteCommand(cmdNumber, param) || !ReadResponse())
    return -1;
  return lastResponseCode;
}

int PInternetProtocol::ExecuteCommand(PINDEX cmdNumber)
{
  return ExecuteCommand(cmdNumber, PString());
}

bool PInternetProtocol::Connect(const PString & address, WORD port)
{
  if (port == 0)
    return Connect(address, defaultService);
  return ConnectSocket(new PTCPSocket(port), address);
}

bool PInternetProtocol::Connect(const PString & address, const PString & service)
{
  PTCPSocket * socket = new PTCPSocket;
  socket->SetPort(service);
  return ConnectSocket(socket, address);
}

bool PInternetProtocol::ConnectSocket(PTCPSocket * socket, const PString & address)
{
  // The connect result is not checked here; AttachSocket decides by whether the socket ended up
  // open.
  socket->SetReadTimeout(GetReadTimeout());
  socket->Connect(address);
  return AttachSocket(socket);
}

bool PInternetProtocol::Accept(PSocket & listener)
{
  PTCPSocket * socket = new PTCPSocket;
  socket->SetReadTimeout(GetReadTimeout());
  socket->Accept(listener);
  return AttachSocket(socket);
}

bool PInternetProtocol::AttachSocket(PIPSocket * socket)
{
  if (socket == nullptr)
    return SetErrorValues(ErrBadParameter, EINVAL, GeneralGroup);

  if (socket->IsOpen()) {
    // Open makes the socket this channel's base; if that fails, the channel is closed and the
    // failure is reported as a protocol failure.
    if (Open(socket, true))
      return true;
    Close();
    SetErrorValues(ErrMiscellaneous, Win32ErrorMark | ProtocolFailureNumber, GeneralGroup);
    return false;
  }

  // A socket that did not open passes its error code and number on in the general group and is
  // deleted here.
  SetErrorValues(socket->GetErrorCode(AnyGroup), socket->GetErrorNumber(AnyGroup), GeneralGroup);
  delete socket;
  return false;
}

PIPSocket * PInternetProtocol::GetSocket() const
{
  return dynamic_cast<PIPSocket *>(GetBaseReadChannel());
}

void PInternetProtocol::SetProtocolFailure()
{
  SetErrorValues(ErrProtocolFailure, Win32ErrorMark | ProtocolFailureNumber, GeneralGroup);
}
