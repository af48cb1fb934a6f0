#include "pbase/network/http.h"

#include "pbase/core/ptime.h"
#include "pbase/core/string/ascii.h"
#include "pbase/core/string/sstream.h"
#include "pbase/network/sockets/ipsock.h"
#include "pbase/network/url.h"

#include <algorithm>
#include <string>

namespace {

const char * const CommandNames[PHTTP::NumCommands] = {
  "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "OPTIONS", "CONNECT"
};

// Attempts of one request: a kept-alive connection the server has closed is
// replaced by a new one.
const int MaxAttempts = 3;

// Redirects one fetch follows.
const int MaxRedirects = 11;

// Bytes read at a time from a body that ends with the connection.
const PINDEX BodyBlockSize = 2048;

// Why a reply fails whose header block or trailer passes the limits.
const char * const HeadersTooLarge = "Reply headers too large";

int DigitValue(char c, unsigned base)
{
  int value = 99;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'z')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'Z')
    value = c - 'A' + 10;
  return value < static_cast<int>(base) ? value : -1;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

const char * SkipBlanks(const char * p)
{
  while (IsBlank(*p))
    ++p;
  return p;
}

// The number formed by the digits (in the base) that start the text, and
// where they end (the text itself when there are none). False when the
// number passes the largest body size.
bool ReadLength(const char * text, unsigned base, PINDEX & value, const char * & end)
{
  value = 0;
  for (end = text; ; ++end) {
    const int digit = DigitValue(*end, base);
    if (digit < 0)
      return true;
    if (value > (PHTTPClient::MaxContentSize - digit) / static_cast<PINDEX>(base))
      return false;
    value = value * static_cast<PINDEX>(base) + digit;
  }
}

// A Content-Length field: one decimal number, or the same number several
// times (repeated fields arrive joined by LF; a list separates them by
// commas). Differing numbers leave the body's end unknown (RFC 7230 3.3.3).
// False for that, for anything but digits, and for lengths past the largest
// body.
bool ParseContentLength(const PString & field, PINDEX & length)
{
  const PStringArray items = field.Split("\n,");
  for (PINDEX i = 0; i < items.GetSize(); ++i) {
    const PString item = items[i].Trim();
    PINDEX value;
    const char * end;
    if (!ReadLength(item, 10, value, end) || end == static_cast<const char *>(item) || *end != '\0' ||
        (i > 0 && value != length))
      return false;
    length = value;
  }
  return items.GetSize() > 0;
}

enum class ChunkSize { Valid, Invalid, TooLarge };

// A chunk-size line: hexadecimal digits, then nothing but blanks or a ";"
// extension.
ChunkSize ParseChunkSize(const PString & line, PINDEX & size)
{
  const char * start = SkipBlanks(line);
  const char * end;
  if (!ReadLength(start, 16, size, end))
    return ChunkSize::TooLarge;
  end = SkipBlanks(end);
  return end != start && (*end == '\0' || *end == ';') ? ChunkSize::Valid : ChunkSize::Invalid;
}

// The status code of a status line: three digits from 100 to 999; 0 for
// anything else, which could pass for one of the client's own negative codes.
int ParseStatusCode(const PString & text)
{
  if (text.GetLength() != 3)
    return 0;
  int code = 0;
  for (PINDEX i = 0; i < 3; ++i) {
    if (!PAsciiIsDigit(text[i]))
      return 0;
    code = code * 10 + (text[i] - '0');
  }
  return code >= 100 ? code : 0;
}

// Room for more bytes after the first used ones (together at most the
// largest body and one block), growing the array by half its size at least;
// null when it cannot grow.
BYTE * MakeRoom(PBYTEArray & body, PINDEX used, PINDEX more)
{
  const PINDEX needed = used + more;
  if (body.GetSize() < needed) {
    const PINDEX size = body.GetSize();
    const PINDEX grown = std::min(size + size / 2, PHTTPClient::MaxContentSize + BodyBlockSize);
    if (!body.SetSize(std::max(needed, grown)) && !body.SetSize(needed))
      return nullptr;
  }
  return body.GetPointer() + used;
}

// The URL a redirect names; a Location without a host is taken relative to
// the URL that was redirected.
PURL RedirectTarget(const PURL & current, const PString & location)
{
  const PURL target(location);
  if (!target.GetHostName().IsEmpty() || current.GetHostName().IsEmpty())
    return target;

  PString path = location;
  if (path[0] != '/') {
    const PString currentPath = current.AsString(PURL::PathOnly);
    const PINDEX slash = currentPath.FindLast('/');
    path = (slash != PMaxIndex ? currentPath.Left(slash + 1) : PString("/")) + location;
  }
  return PURL(current.AsString(PURL::HostPortOnly) + path);
}

} // namespace


/////////////////////////////////////////////////////////////////////////////
// PHTTP

PHTTP::PHTTP()
  : PInternetProtocol("www 80", NumCommands, CommandNames)
{
  // No line of a reply may be longer than its whole header block.
  SetMaxLineLength(PMIMEInfo::MaxBlockSize);
}

const PCaselessString & PHTTP::ContentLengthTag()
{
  static const PCaselessString tag("Content-Length");
  return tag;
}

const PCaselessString & PHTTP::DateTag()
{
  static const PCaselessString tag("Date");
  return tag;
}

const PCaselessString & PHTTP::UserAgentTag()
{
  static const PCaselessString tag("User-Agent");
  return tag;
}

const PCaselessString & PHTTP::ConnectionTag()
{
  static const PCaselessString tag("Connection");
  return tag;
}

const PCaselessString & PHTTP::KeepAliveTag()
{
  static const PCaselessString tag("Keep-Alive");
  return tag;
}

const PCaselessString & PHTTP::TransferEncodingTag()
{
  static const PCaselessString tag("Transfer-Encoding");
  return tag;
}

const PCaselessString & PHTTP::ChunkedTag()
{
  static const PCaselessString tag("chunked");
  return tag;
}

PINDEX PHTTP::ParseResponse(const PString & line)
{
  const PINDEX space = line.Find(' ');
  if (space == PMaxIndex) {
    lastResponseInfo = "Bad response";
    lastResponseCode = 500;
    return 0;
  }

  lastResponseInfo = line.Left(space);
  const PINDEX reason = line.Find(' ', space + 1);
  const PString code = reason != PMaxIndex ? line.Substring(space + 1, reason - 1) : line.Mid(space + 1);
  lastResponseCode = ParseStatusCode(code);
  if (lastResponseCode == 0)
    lastResponseCode = 500;
  if (reason != PMaxIndex)
    lastResponseInfo.AppendWithSpace(line.Mid(reason + 1));
  return 0;
}


/////////////////////////////////////////////////////////////////////////////
// PHTTPClient

PHTTPClient::PHTTPClient(const PString & userAgent)
  : userAgentName(userAgent)
  , connectedPort(0)
{
}

int PHTTPClient::ExecuteCommand(PINDEX cmdNumber, const PURL & url, PMIMEInfo & outMIME,
                                const PString & dataBody, PMIMEInfo & replyMIME, bool persist)
{
  const PString name = cmdNumber >= 0 && cmdNumber < commandNames.GetSize() ? commandNames[cmdNumber] : PString();
  return ExecuteCommand(name, url, outMIME, dataBody, replyMIME, persist);
}

int PHTTPClient::ExecuteCommand(const PString & cmdName, const PURL & url, PMIMEInfo & outMIME,
                                const PString & dataBody, PMIMEInfo & replyMIME, bool persist)
{
  if (!outMIME.Contains(DateTag()))
    outMIME.SetAt(DateTag(), PTime().AsString(PTime::RFC1123));
  if (!userAgentName.IsEmpty() && !outMIME.Contains(UserAgentTag()))
    outMIME.SetAt(UserAgentTag(), userAgentName);
  if (persist)
    outMIME.SetAt(ConnectionTag(), KeepAliveTag());

  for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
    if (!AssureConnect(url, outMIME))
      break;

    if (!WriteCommand(cmdName, url.AsString(PURL::URIOnly), outMIME, dataBody)) {
      lastResponseCode = -1;
      lastResponseInfo = GetErrorText(WriteGroup);
      break;
    }

    if (!persist)
      Shutdown(ShutdownWrite);

    if (ReadResponse(replyMIME))
      break;

    if (!persist || GetErrorCode(ReadGroup) != ErrNone)
      break;

    // The server closed the kept-alive connection: try a new one.
    Close();
  }

  return lastResponseCode;
}

bool PHTTPClient::WriteCommand(const PString & cmdName, const PString & url, PMIMEInfo & outMIME,
                               const PString & dataBody)
{
  const PINDEX length = std::max(dataBody.GetSize() - 1, 0);
  if (!outMIME.Contains(ContentLengthTag()))
    outMIME.SetInteger(ContentLengthTag(), static_cast<DWORD>(length));

  PStringStream head;
  head << (cmdName.IsEmpty() ? "GET" : static_cast<const char *>(cmdName)) << ' '
       << (url.IsEmpty() ? "/" : static_cast<const char *>(url)) << " HTTP/1.1\r\n";
  head.fill('\r');
  head << outMIME;

  return WriteString(head) && Write(static_cast<const char *>(dataBody), length);
}

PHTTPClient::ReplyStart PHTTPClient::PeekReplyStart()
{
  // The first line decides, after the one empty line that is tolerated: a
  // line that names a version is a status line, however garbled, so that
  // its headers are read and checked; a reply without one is an HTTP/0.9
  // body. A line longer than a status line may be is a body too.
  static const char Version[] = "HTTP/";
  const size_t versionLength = sizeof(Version) - 1;
  std::string seen;
  size_t lineBegin = 0;
  ReplyStart start = ReplyStart::Nothing;
  while (start == ReplyStart::Nothing) {
    char block[BodyBlockSize];
    if (!Read(block, sizeof(block))) {
      if (!seen.empty())
        start = ReplyStart::BareBody;
      break;
    }
    const size_t searchFrom = seen.size() > versionLength ? seen.size() - versionLength : 0;
    seen.append(block, static_cast<size_t>(GetLastReadCount()));

    lineBegin = seen.compare(0, 1, "\n") == 0 ? 1 : seen.compare(0, 2, "\r\n") == 0 ? 2 : 0;
    const size_t lineEnd = seen.find('\n', lineBegin);
    const size_t version = seen.find(Version, std::max(searchFrom, lineBegin));
    if (version != std::string::npos && (lineEnd == std::string::npos || version < lineEnd))
      start = ReplyStart::StatusLine;
    else if (lineEnd != std::string::npos || static_cast<PINDEX>(seen.size()) >= GetMaxLineLength())
      start = ReplyStart::BareBody;
  }
  // A body is pushed back whole, a status line without the empty line.
  const size_t kept = start == ReplyStart::StatusLine ? lineBegin : 0;
  UnRead(seen.data() + kept, static_cast<PINDEX>(seen.size() - kept));
  return start;
}

bool PHTTPClient::ReadResponse(PMIMEInfo & replyMIME)
{
  switch (PeekReplyStart()) {
    case ReplyStart::BareBody:
      lastResponseCode = 200;
      lastResponseInfo = "HTTP/0.9";
      return true;
    case ReplyStart::StatusLine:
      if (PInternetProtocol::ReadResponse() && replyMIME.ReadFromChannel(*this))
        return true;
      break;
    case ReplyStart::Nothing:
      break;
  }

  lastResponseCode = -1;
  if (GetErrorCode(ReadGroup) == ErrBufferTooSmall)
    lastResponseInfo = HeadersTooLarge;
  else if (GetErrorCode(ReadGroup) != ErrNone)
    lastResponseInfo = GetErrorText(ReadGroup);
  else {
    lastResponseInfo = "Premature shutdown";
    SetProtocolFailure();
  }
  return false;
}

bool PHTTPClient::ReadContentBody(PMIMEInfo & replyMIME, PBYTEArray & body)
{
  body.SetSize(0);

  const PString encoding = replyMIME.GetValueOr(TransferEncodingTag());
  if (encoding.EqualsIgnoringCase(ChunkedTag()))
    return ReadChunkedBody(replyMIME, body);

  // A length wins over any other coding.
  if (replyMIME.Contains(ContentLengthTag())) {
    PINDEX length = 0;
    if (!ParseContentLength(replyMIME.GetValueOr(ContentLengthTag()), length))
      return FailBody("Invalid Content-Length");
    if (length == 0)
      return true;
    if (!body.SetSize(length))
      return FailBody("Reply body too large");
    if (ReadBlock(body.GetPointer(), length))
      return true;
    // Cut short: keep only what arrived, not the unfilled rest.
    body.SetSize(GetLastReadCount());
    return false;
  }

  if (encoding.IsEmpty())
    return ReadBodyToEnd(body);

  return FailBody("Unknown Transfer-Encoding extension");
}

bool PHTTPClient::ReadContentBody(PMIMEInfo & replyMIME, PString & body)
{
  PBYTEArray bytes;
  const bool ok = ReadContentBody(replyMIME, bytes);
  if (bytes.GetSize() > 0)
    body = PString(reinterpret_cast<const char *>(static_cast<const BYTE *>(bytes)), bytes.GetSize());
  else
    body.MakeEmpty();
  return ok;
}

bool PHTTPClient::ReadChunkedBody(PMIMEInfo & replyMIME, PBYTEArray & body)
{
  PINDEX total = 0;
  PString line;
  for (;;) {
    if (!ReadLine(line)) {
      // The body may have grown past the bytes that arrived.
      body.SetSize(total);
      if (GetErrorCode(ReadGroup) == ErrBufferTooSmall)
        return FailBody("Invalid chunk size");
      return false;
    }

    // A ";" extension after the size is ignored.
    PINDEX size;
    const ChunkSize parsed = ParseChunkSize(line, size);
    if (parsed != ChunkSize::Valid || size > MaxContentSize - total) {
      body.SetSize(total);
      return FailBody(parsed == ChunkSize::Invalid ? "Invalid chunk size" : "Reply body too large");
    }

    if (size == 0) {
      body.SetSize(total);
      // The trailer is a header block of its own, added to the reply's.
      PMIMEInfo trailer;
      if (!trailer.ReadFromChannel(*this)) {
        if (GetErrorCode(ReadGroup) == ErrBufferTooSmall)
          return FailBody(HeadersTooLarge);
        return false;
      }
      for (PINDEX i = 0; i < trailer.GetSize(); ++i)
        replyMIME.AddMIME(trailer.GetKeyAt(i), trailer.GetDataAt(i));
      return true;
    }

    BYTE * chunk = MakeRoom(body, total, size);
    if (chunk == nullptr) {
      body.SetSize(total);
      return FailBody("Reply body too large");
    }
    const bool complete = ReadBlock(chunk, size);
    total += GetLastReadCount();
    if (!complete) {
      body.SetSize(total);
      return false;
    }

    // The chunk's data ends with CR LF (a bare LF is tolerated).
    int c = ReadChar();
    if (c == '\r')
      c = ReadChar();
    if (c != '\n') {
      body.SetSize(total);
      if (c < 0)
        return false;  // cut short
      return FailBody("Invalid chunk end");
    }
  }
}

bool PHTTPClient::ReadBodyToEnd(PBYTEArray & body)
{
  PINDEX total = 0;
  for (;;) {
    BYTE * block = MakeRoom(body, total, BodyBlockSize);
    if (block == nullptr) {
      body.SetSize(total);
      return FailBody("Reply body too large");
    }
    const bool complete = ReadBlock(block, BodyBlockSize);
    total += GetLastReadCount();
    if (total > MaxContentSize) {
      body.SetSize(MaxContentSize);
      return FailBody("Reply body too large");
    }
    if (!complete)
      break;
  }

  // The server ends the body by closing: only a read error is a failure.
  body.SetSize(total);
  return GetErrorCode(ReadGroup) == ErrNone;
}

bool PHTTPClient::GetDocument(const PURL & url, PMIMEInfo & outMIME, PMIMEInfo & replyMIME, bool persist)
{
  PURL target = url;
  for (int redirections = 0; ; ++redirections) {
    // A private copy: the caller's headers stay as they are.
    PMIMEInfo headers(outMIME);
    headers.MakeUnique();
    replyMIME.RemoveAll();

    const int code = ExecuteCommand(GetCommand, target, headers, PString(), replyMIME, persist);
    if (code == 200)
      return true;
    if ((code != 301 && code != 302) || redirections >= MaxRedirects)
      return false;

    const PString location = replyMIME.GetValueOr(LocationTag);
    if (location.IsEmpty())
      return false;

    PBYTEArray discarded;
    if (!ReadContentBody(replyMIME, discarded))
      return false;

    target = RedirectTarget(target, location);
  }
}

bool PHTTPClient::GetTextDocument(const PURL & url, PString & document, bool persist)
{
  PMIMEInfo outMIME;
  PMIMEInfo replyMIME;
  if (!GetDocument(url, outMIME, replyMIME, persist))
    return false;
  return ReadContentBody(replyMIME, document);
}

bool PHTTPClient::AssureConnect(const PURL & url, PMIMEInfo & outMIME)
{
  // Only plain HTTP is spoken: anything else would go out unprotected.
  if (url.GetScheme() != "http")
    return FailRequest(400, "Unsupported URL scheme");

  const PCaselessString host = url.GetHostName();
  const WORD port = PortOf(url);

  // An open connection serves only the host and port it was made for.
  if (IsOpen() && !host.IsEmpty() && (host != connectedHost || port != connectedPort))
    Close();

  if (!IsOpen()) {
    if (host.IsEmpty())
      return FailRequest(400, "No host specified");

    Close();  // lets go of a connection the server has closed
    if (!Connect(host, port)) {
      lastResponseCode = -2;
      lastResponseInfo = GetErrorText();
      return false;
    }
    connectedHost = host;
    connectedPort = port;
  }

  if (!outMIME.Contains(HostTag)) {
    if (!host.IsEmpty())
      outMIME.SetAt(HostTag, host);
    else if (GetSocket() != nullptr)
      outMIME.SetAt(HostTag, PIPSocket::GetHostName());
  }
  return true;
}

bool PHTTPClient::OnOpen()
{
  // Where a connection goes is known only once AssureConnect has made it.
  connectedHost.MakeEmpty();
  connectedPort = 0;
  return PHTTP::OnOpen();
}

WORD PHTTPClient::PortOf(const PURL & url) const
{
  return url.GetPort() != 0 ? url.GetPort() : PSocket::GetPortByService("tcp", defaultService);
}

bool PHTTPClient::FailRequest(int code, const char * info)
{
  lastResponseCode = code;
  lastResponseInfo = info;
  SetProtocolFailure();
  return false;
}

bool PHTTPClient::FailBody(const char * info)
{
  lastResponseCode = -1;
  lastResponseInfo = info;
  return false;
}
