// Reading received messages: the bytes of one datagram or frame checked,
// split into start line, header block and body, and the Via operations of
// received requests.
#include "tel/sip/pdu/SIP_PDU.h"

#include "pbase/core/string/textscan.h"
#include "pbase/core/trace.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Transport.h"

#include <cstring>
#include <sstream>

namespace {

// " on <transport>" for the parse traces.
struct On
{
  const TelTransport * transport;
};

std::ostream & operator<<(std::ostream & strm, const On & on)
{
  strm << " on ";
  if (on.transport != nullptr)
    strm << *on.transport;
  return strm;
}

const char * FindBytes(const char * begin, const char * end, const char * pattern)
{
  const PINDEX length = static_cast<PINDEX>(strlen(pattern));
  for (const char * p = begin; end - p >= length; ++p) {
    p = static_cast<const char *>(memchr(p, pattern[0], static_cast<size_t>(end - p)));
    if (p == nullptr || end - p < length)
      return nullptr;
    if (memcmp(p, pattern, static_cast<size_t>(length)) == 0)
      return p;
  }
  return nullptr;
}

bool IsBlank(char c)
{
  return c == ' ' || c == '\t';
}

PString TrimmedText(const char * begin, const char * end)
{
  while (begin < end && IsBlank(*begin))
    ++begin;
  while (end > begin && IsBlank(end[-1]))
    --end;
  return PString(begin, static_cast<PINDEX>(end - begin));
}

// The full name of a compact one, or null.
const char * FullHeaderName(const char * begin, const char * end)
{
  static const char * const names[26] = {
    nullptr, "Referred-By", "Content-Type", nullptr, nullptr, "From", nullptr, nullptr, "Call-ID",
    nullptr, nullptr, "Content-Length", "Contact", nullptr, "Event", nullptr, nullptr, "Refer-To",
    nullptr, "To", nullptr, "Via", nullptr, nullptr, nullptr, nullptr
  };
  if (end - begin != 1)
    return nullptr;
  const char c = static_cast<char>(*begin | 0x20);
  return c >= 'a' && c <= 'z' ? names[c - 'a'] : nullptr;
}

} // namespace

bool SIP_PDU::Read(TelTransport & channel)
{
  if (!channel.IsOpen())
    return false;

  channel.SetReadTimeout(3000);
  PBYTEArray buffer;
  if (!channel.ReadPDU(buffer)) {
    const PChannel::ErrorCode code = channel.GetErrorCode(PChannel::ReadGroup);
    if (code != PChannel::ErrNone && code != PChannel::ErrTimeout)
      PTRACE(1, "SIP\tPDU Read failed: " << channel.GetErrorText(PChannel::ReadGroup) << " on " << channel);
    return false;
  }

  if (!Parse(reinterpret_cast<const char *>(static_cast<const BYTE *>(buffer)), buffer.GetSize(), &channel))
    return false;

  interfaceAddress = channel.GetLocalAddress();
  transport = &channel;

  if (PTrace::CanTrace(4)) {
    std::ostringstream headers;
    mime.PrintOn(headers);
    PTRACE(4, "SIP\tPDU Received on " << channel << '\n' << startLine << '\n'
               << MaskCredentials(headers.str().c_str()) << entityBody);
  }
  else
    PTRACE(3, "SIP\tPDU Received " << startLine << " on " << channel);
  return true;
}

bool SIP_PDU::Parse(const char * data, PINDEX length, const TelTransport * source)
{
  if (data == nullptr || length <= 0 || length > MaxSize) {
    PTRACE(5, "SIP\tPDU parse error: no header" << On{source});
    return false;
  }
  const char * const end = data + length;

  if (!IsValidUtf8(data, length)) {
    PTRACE(5, "SIP\tPDU parse error: message contains non UTF-8 characters" << On{source});
    return false;
  }

  const char * lineEnd = FindLineEnd(data, end);
  if (lineEnd == end) {
    PTRACE(5, "SIP\tPDU parse error: no header" << On{source});
    return false;
  }
  startLine = PString(data, static_cast<PINDEX>(lineEnd - data));
  if (startLine.IsEmpty()) {
    PTRACE(5, "SIP\tPDU parse error: No Request-Line or Status-Line" << On{source});
    return false;
  }
  if (!ParseStartLine(startLine, source))
    return false;

  const char * headerStart = SkipWhiteSpace(lineEnd, end);
  if (headerStart == nullptr) {
    PTRACE(5, "SIP\tPDU parse error: No header");
    return false;
  }

  const char * blockEnd = FindBytes(headerStart, end, "\r\n\r\n");
  if (blockEnd != nullptr)
    blockEnd += 4;
  else {
    blockEnd = FindBytes(headerStart, end, "\n\n");
    if (blockEnd == nullptr) {
      PTRACE(5, "SIP\tPDU parse error: No header ending character" << On{source});
      return false;
    }
    blockEnd += 2;
  }

  // A NUL cannot be part of any header: it would cut the text the layers
  // above see short of what was checked here.
  if (memchr(data, '\0', static_cast<size_t>(blockEnd - data)) != nullptr) {
    PTRACE(5, "SIP\tPDU parse error: NUL character in header" << On{source});
    return false;
  }

  ReadHeaderBlock(headerStart, blockEnd);
  ParseBody(blockEnd, end);
  return true;
}

bool SIP_PDU::ParseStartLine(const PString & line, const TelTransport * source)
{
  if (PCaselessString(line.Left(4)) == "SIP/") {
    const PINDEX blank = line.Find(' ');
    if (blank == PMaxIndex) {
      PTRACE(5, "SIP\tPDU parse error: Bad Status-Line" << On{source});
      return false;
    }
    versionMajor = line.Mid(4).AsUnsigned();
    const PINDEX dot = line.Find('.');
    versionMinor = dot != PMaxIndex && dot < blank ? line.Mid(dot + 1, blank - dot - 1).AsUnsigned() : 0;
    statusCode = static_cast<int>(line.Mid(blank + 1).AsInteger());
    const PINDEX reason = line.Find(' ', blank + 1);
    reasonPhrase = reason != PMaxIndex ? line.Mid(reason + 1).Trim() : PString();
    uri = SIPURL();
    method = NumMethods;
  }
  else {
    // Blank-separated parts, runs of blanks counting as one; parts after
    // the third are ignored.
    PString parts[3];
    const char * p = line;
    PINDEX count = 0;
    while (count < 3) {
      while (*p == ' ')
        ++p;
      if (*p == '\0')
        break;
      const char * partEnd = strchr(p, ' ');
      if (partEnd == nullptr)
        partEnd = p + strlen(p);
      parts[count++] = PString(p, static_cast<PINDEX>(partEnd - p));
      p = partEnd;
    }
    if (count < 3) {
      PTRACE(5, "SIP\tPDU parse error: Bad Request-Line" << On{source});
      return false;
    }
    int found = 0;
    while (found < NumMethods && !parts[0].EqualsIgnoringCase(GetMethodName(found)))
      ++found;
    if (found == NumMethods) {
      PTRACE(5, "SIP\tPDU parse error: Unknown method name " << parts[0] << On{source});
      return false;
    }
    method = static_cast<Methods>(found);
    uri = SIPURL(parts[1], "sip");
    versionMajor = parts[2].Mid(4).AsUnsigned();
    const PINDEX dot = parts[2].Find('.');
    versionMinor = dot != PMaxIndex ? parts[2].Mid(dot + 1).AsUnsigned() : 0;
    reasonPhrase.MakeEmpty();
  }

  if (versionMajor < 2) {
    PTRACE(5, "SIP\tPDU parse error: Invalid version: " << versionMajor << '.' << versionMinor << On{source});
    return false;
  }
  return true;
}

bool SIP_PDU::ReadHeaderBlock(const char * p, const char * end)
{
  mime.RemoveAll();
  PString * lastValue = nullptr;   // the header a folded line continues
  while (p < end) {
    const char * lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
      ++lineEnd;

    if (lineEnd > p) {
      if (IsBlank(*p)) {
        const PString more = TrimmedText(p, lineEnd);
        if (lastValue != nullptr && !more.IsEmpty()) {
          // One blank joins the pieces, none after an empty occurrence.
          const PINDEX length = lastValue->GetLength();
          if (length > 0 && (*lastValue)[length - 1] != '\n')
            *lastValue += ' ';
          *lastValue += more;
        }
      }
      else {
        const char * colon = static_cast<const char *>(memchr(p, ':', static_cast<size_t>(lineEnd - p)));
        if (colon != nullptr) {
          // Compact names join their full ones, so a header sent in both
          // forms keeps every value in arrival order.
          PCaselessString name = TrimmedText(p, colon);
          const char * fullName = FullHeaderName(name, static_cast<const char *>(name) + name.GetLength());
          if (fullName != nullptr)
            name = fullName;
          const PString value = TrimmedText(colon + 1, lineEnd);
          PString * existing = mime.GetAt(name);
          if (existing != nullptr) {
            *existing += '\n';
            *existing += value;
          }
          else
            mime.SetAt(name, value);
          lastValue = mime.GetAt(name);
        }
        else
          lastValue = nullptr;
      }
    }
    p = lineEnd;
    while (p < end && (*p == '\r' || *p == '\n'))
      ++p;
  }
  return true;
}

void SIP_PDU::ParseBody(const char * blockEnd, const char * end)
{
  entityBody.MakeEmpty();
  SetSDP(nullptr);

  const long contentLength = mime.GetContentLength();
  if (contentLength <= 0 && mime.HasContentLength())
    return;

  const char * begin = SkipWhiteSpace(blockEnd, end);
  if (begin == nullptr)
    return;
  const char * bodyEnd = end;
  if (contentLength > 0 && contentLength < end - begin)
    bodyEnd = begin + contentLength;
  if (bodyEnd <= begin)
    return;

  entityBody = PString(begin, static_cast<PINDEX>(bodyEnd - begin));

  const PString contentType = mime.GetContentType();
  if (contentType.CompareN("application/", 12) == EqualTo && contentType.Mid(12).EqualsIgnoringCase("sdp")) {
    SDPSessionDescription * description = new SDPSessionDescription(TelTransportAddress());
    if (description->Decode(entityBody))
      SetSDP(description);
    else
      delete description;
  }
}

void SIP_PDU::AdjustVia(TelTransport & channel)
{
  AdjustVia(channel.GetLastReceivedAddress());
}

void SIP_PDU::AdjustVia(const TelTransportAddress & sender)
{
  PIPSocket::Address senderIp;
  WORD senderPort = 0;
  // Only a literal sender can be written; nothing is looked up.
  if (sender.IsEmpty() || !sender.GetIpAndPort(senderIp, senderPort))
    return;

  PStringList vias = mime.GetViaList();
  PString & top = vias[0];

  PString sentBy = top.Mid(top.FindLast(' ') + 1);
  sentBy = sentBy.Left(sentBy.Find(';'));
  const PString host = sentBy.Left(sentBy.Find(':'));
  // The sent-by is read as a literal only: a host name always differs.
  PIPSocket::Address sentByIp;
  if (host.FindSpan("0123456789.") == PMaxIndex)
    sentByIp = PIPSocket::Address(host);

  if (SIPMIMEInfo::HasFieldParameter("rport", top) && SIPMIMEInfo::GetFieldParameter("rport", top).IsEmpty()) {
    SIPMIMEInfo::SetFieldParameter("rport", top, PString(static_cast<unsigned>(senderPort)));
    SIPMIMEInfo::SetFieldParameter("received", top, senderIp.AsString());
  }
  else if (!(senderIp == sentByIp))
    SIPMIMEInfo::SetFieldParameter("received", top, senderIp.AsString());

  mime.SetViaList(vias);
}

TelTransportAddress SIP_PDU::GetViaAddress(const SIPEndPoint & endpoint) const
{
  const PString top = mime.GetViaList()[0];
  const PINDEX lastBlank = top.FindLast(' ');

  PString hostPort = top.Mid(lastBlank + 1);
  hostPort = hostPort.Left(hostPort.Find(';'));
  const PINDEX colon = hostPort.Find(':');
  PString host = hostPort.Left(colon);
  PString port = colon != PMaxIndex ? hostPort.Mid(colon + 1)
                                    : PString(static_cast<unsigned>(endpoint.GetDefaultSignalPort()));

  PString protocol = lastBlank != PMaxIndex ? top.Left(lastBlank) : PString();
  protocol = protocol.Mid(protocol.FindLast('/') + 1);

  if (SIPMIMEInfo::HasFieldParameter("maddr", top))
    host = SIPMIMEInfo::GetFieldParameter("maddr", top);
  else if (SIPMIMEInfo::HasFieldParameter("received", top) && SIPMIMEInfo::HasFieldParameter("rport", top)) {
    host = SIPMIMEInfo::GetFieldParameter("received", top);
    // An rport the sender left empty says nothing about the port.
    const PString rport = SIPMIMEInfo::GetFieldParameter("rport", top);
    if (!rport.IsEmpty())
      port = rport;
  }
  else if (SIPMIMEInfo::HasFieldParameter("received", top))
    host = SIPMIMEInfo::GetFieldParameter("received", top);

  return TelTransportAddress(host + ":" + port, endpoint.GetDefaultSignalPort(),
                             protocol.EqualsIgnoringCase("TCP") ? "tcp$" : "udp$");
}
