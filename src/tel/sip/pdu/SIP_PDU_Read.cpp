// Reading received messages: the bytes of one datagram or frame checked,
// split into start line, header block and body, and the Via operations of
// received requests.
#include "tel/sip/pdu/SIP_PDU.h"

#include "pbase/core/string/textscan.h"
#include "pbase/core/trace.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Transport.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    p = FindByte(p, end, pattern[0]);
    if (end - p < length)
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

void Trim(const char *& begin, const char *& end)
{
  while (begin < end && IsBlank(*begin))
    ++begin;
  while (end > begin && IsBlank(end[-1]))
    --end;
}

PString TrimmedText(const char * begin, const char * end)
{
  Trim(begin, end);
  return PString(begin, static_cast<PINDEX>(end - begin));
}

// The sent-by of a Via ("SIP/2.0/UDP host:port;params"): after the last
// blank (all of the text without one), before the first ";".
PString ViaSentBy(const PString & via)
{
  const PINDEX blank = via.FindLast(' ');
  const PString sentBy = blank != PMaxIndex ? via.Mid(blank + 1) : via;
  return sentBy.Left(sentBy.Find(';'));
}

// The transport of a Via: before its last blank, after the last "/" (all
// of that without one); empty without a blank.
PString ViaTransport(const PString & via)
{
  const PINDEX blank = via.FindLast(' ');
  if (blank == PMaxIndex)
    return PString();
  const PString protocol = via.Left(blank);
  const PINDEX slash = protocol.FindLast('/');
  return slash != PMaxIndex ? protocol.Mid(slash + 1) : protocol;
}

// A port as a Via parameter names it: 1 to 65535 in decimal digits.
bool IsPortNumber(const PString & text)
{
  if (text.IsEmpty() || text.GetLength() > 5 || text.FindSpan("0123456789") != PMaxIndex)
    return false;
  const unsigned port = text.AsUnsigned();
  return port > 0 && port <= 65535;
}

} // namespace

bool SIP_PDU::Read(TelTransport & channel)
{
  if (!channel.IsOpen())
    return false;

  channel.SetReadTimeout(3000);
  PBYTEArray buffer;
  if (!channel.ReadPDUUpTo(buffer, MaxSize)) {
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
  refusalCode = 0;
  if (data == nullptr || length <= 0 || length > MaxSize) {
    PTRACE(5, "SIP\tPDU parse error: no header" << On{source});
    return false;
  }
  const char * const end = data + length;

  const char * lineEnd = FindLineEnd(data, end);
  if (lineEnd == end) {
    PTRACE(5, "SIP\tPDU parse error: " << (IsValidUtf8(data, length) ? "no header" : "message contains non UTF-8 characters")
               << On{source});
    return false;
  }
  if (!IsValidUtf8(data, static_cast<PINDEX>(lineEnd - data))) {
    PTRACE(5, "SIP\tPDU parse error: message contains non UTF-8 characters" << On{source});
    return false;
  }
  startLine = PString(data, static_cast<PINDEX>(lineEnd - data));
  if (startLine.IsEmpty()) {
    PTRACE(5, "SIP\tPDU parse error: No Request-Line or Status-Line" << On{source});
    return false;
  }
  if (!ParseStartLine(startLine, source))
    return false;

  // From here on a request that cannot be used is still read as far as it
  // goes, so that the refusal reaches the transaction that sent it.
  const bool validText = IsValidUtf8(lineEnd, static_cast<PINDEX>(end - lineEnd));
  if (!validText) {
    PTRACE(5, "SIP\tPDU parse error: message contains non UTF-8 characters" << On{source});
    Refuse(400);
  }

  const char * headerStart = SkipWhiteSpace(lineEnd, end);
  if (headerStart == nullptr) {
    PTRACE(5, "SIP\tPDU parse error: No header");
    return Refuse(400);
  }

  const char * blockEnd = FindBytes(headerStart, end, "\r\n\r\n");
  if (blockEnd != nullptr)
    blockEnd += 4;
  else {
    blockEnd = FindBytes(headerStart, end, "\n\n");
    if (blockEnd == nullptr) {
      PTRACE(5, "SIP\tPDU parse error: No header ending character" << On{source});
      return Refuse(400);
    }
    blockEnd += 2;
  }

  // A NUL cannot be part of any header: it would cut the text the layers
  // above see short of what was checked here.
  const char * nul = FindByte(headerStart, blockEnd, '\0');
  if (nul != blockEnd) {
    PTRACE(5, "SIP\tPDU parse error: NUL character in header" << On{source});
    Refuse(400);
    blockEnd = nul;
  }

  ReadHeaderBlock(headerStart, blockEnd, !validText);
  if (refusalCode != 0)
    return false;
  return ParseBody(blockEnd, end, source);
}

bool SIP_PDU::Refuse(int code)
{
  if (refusalCode == 0)
    refusalCode = code;
  return false;
}

namespace {

// "SIP/" (any case), digits, ".", digits: the whole of [begin, end).
bool ReadVersion(const char * begin, const char * end, unsigned & major, unsigned & minor)
{
  if (end - begin < 7 || !EqualsIgnoringCaseN(begin, "SIP/", 4))
    return false;
  const char * p = begin + 4;
  auto digits = [&](unsigned & value) {
    const char * first = p;
    value = 0;
    while (p < end && *p >= '0' && *p <= '9' && p - first < 9)
      value = value * 10 + static_cast<unsigned>(*p++ - '0');
    return p > first;
  };
  if (!digits(major) || p == end || *p++ != '.' || !digits(minor))
    return false;
  return p == end;
}

} // namespace

bool SIP_PDU::ParseStartLine(const PString & line, const TelTransport * source)
{
  const char * const text = line;
  const char * const end = text + line.GetLength();

  if (EqualsIgnoringCaseN(text, "SIP/", 4)) {
    // Version, one blank, three digits, then a blank and the reason or the
    // end: anything else is no response of a transaction of ours.
    const char * blank = FindByte(text, end, ' ');
    const char * code = blank != end ? blank + 1 : end;
    if (blank == end || !ReadVersion(text, blank, versionMajor, versionMinor) || end - code < 3 ||
        code[0] < '1' || code[0] > '6' || code[1] < '0' || code[1] > '9' || code[2] < '0' || code[2] > '9' ||
        (end - code > 3 && code[3] != ' ')) {
      PTRACE(5, "SIP\tPDU parse error: Bad Status-Line" << On{source});
      return false;
    }
    if (versionMajor < 2) {
      PTRACE(5, "SIP\tPDU parse error: Invalid version: " << versionMajor << '.' << versionMinor << On{source});
      return false;
    }
    statusCode = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    reasonPhrase = end - code > 3 ? TrimmedText(code + 4, end) : PString();
    static const SIPURL none;
    uri = none;
    method = NumMethods;
    return true;
  }

  // Blank-separated parts, runs of blanks counting as one; parts after the
  // third are ignored.
  const char * parts[3][2];
  int count = 0;
  for (const char * p = text; count < 3;) {
    while (p < end && *p == ' ')
      ++p;
    if (p == end)
      break;
    const char * partEnd = FindByte(p, end, ' ');
    parts[count][0] = p;
    parts[count][1] = partEnd;
    ++count;
    p = partEnd;
  }
  if (count < 3) {
    PTRACE(5, "SIP\tPDU parse error: Bad Request-Line" << On{source});
    return false;
  }
  const PINDEX nameLength = static_cast<PINDEX>(parts[0][1] - parts[0][0]);
  int found = 0;
  while (found < NumMethods && !(static_cast<PINDEX>(strlen(GetMethodName(found))) == nameLength &&
                                 EqualsIgnoringCaseN(parts[0][0], GetMethodName(found), nameLength)))
    ++found;
  if (found == NumMethods) {
    PTRACE(5, "SIP\tPDU parse error: Unknown method name " << PString(parts[0][0], nameLength) << On{source});
    return false;
  }
  method = static_cast<Methods>(found);
  statusCode = 0;
  reasonPhrase.MakeEmpty();

  // A request is answered from here on, so it is read on whatever its
  // version or URI.
  if (!ReadVersion(parts[2][0], parts[2][1], versionMajor, versionMinor)) {
    PTRACE(5, "SIP\tPDU parse error: Invalid version: " << PString(parts[2][0], static_cast<PINDEX>(parts[2][1] - parts[2][0]))
               << On{source});
    Refuse(505);
  }
  else if (versionMajor != 2 || versionMinor != 0) {
    PTRACE(5, "SIP\tPDU parse error: Invalid version: " << versionMajor << '.' << versionMinor << On{source});
    Refuse(505);
  }
  if (!uri.Parse(PString(parts[1][0], static_cast<PINDEX>(parts[1][1] - parts[1][0])), "sip")) {
    PTRACE(5, "SIP\tPDU parse error: Bad Request-URI" << On{source});
    Refuse(400);
  }
  return true;
}

void SIP_PDU::ReadHeaderBlock(const char * p, const char * end, bool checkLines)
{
  mime.RemoveAll();
  // Values of repeated headers are gathered here and joined once at the
  // end: joining as they come would copy the value so far every time.
  std::vector<std::pair<PString *, std::string>> repeated;
  PString * lastValue = nullptr;   // the header a folded line continues
  std::string * lastRepeated = nullptr;
  while (p < end) {
    const char * lineEnd = FindLineEnd(p, end);
    if (lineEnd > p && (!checkLines || IsValidUtf8(p, static_cast<PINDEX>(lineEnd - p)))) {
      if (IsBlank(*p)) {
        const char * first = p;
        const char * last = lineEnd;
        Trim(first, last);
        if (first < last && lastValue != nullptr) {
          // One blank joins the pieces, none after an empty occurrence.
          if (lastRepeated != nullptr) {
            if (!lastRepeated->empty() && lastRepeated->back() != '\n')
              *lastRepeated += ' ';
            lastRepeated->append(first, static_cast<size_t>(last - first));
          }
          else {
            if (!lastValue->IsEmpty())
              *lastValue += ' ';
            *lastValue += PString(first, static_cast<PINDEX>(last - first));
          }
        }
      }
      else {
        lastValue = nullptr;
        lastRepeated = nullptr;
        const char * colon = FindByte(p, lineEnd, ':');
        if (colon != lineEnd) {
          const char * nameBegin = p;
          const char * nameEnd = colon;
          Trim(nameBegin, nameEnd);
          const char * valueBegin = colon + 1;
          const char * valueEnd = lineEnd;
          Trim(valueBegin, valueEnd);
          // Compact names join their full ones, so a header sent in both
          // forms keeps every value in arrival order.
          const char * fullName = nameEnd - nameBegin == 1 ? SIPMIMEInfo::GetFullName(*nameBegin) : nullptr;
          const PCaselessString name = fullName != nullptr ? SIPMIMEInfo::MakeKey(fullName)
                                                           : SIPMIMEInfo::MakeKey(nameBegin, static_cast<PINDEX>(nameEnd - nameBegin));
          lastValue = mime.GetAt(name);
          if (lastValue == nullptr) {
            // Stored as made: the dictionary takes it without a copy.
            lastValue = new PString(valueBegin, static_cast<PINDEX>(valueEnd - valueBegin));
            if (!mime.PAbstractDictionary::SetAt(name, lastValue)) {
              delete lastValue;
              lastValue = nullptr;
            }
          }
          else {
            auto known = std::find_if(repeated.begin(), repeated.end(),
                                      [&](const std::pair<PString *, std::string> & r) { return r.first == lastValue; });
            if (known == repeated.end()) {
              repeated.emplace_back(lastValue, std::string(static_cast<const char *>(*lastValue)));
              known = repeated.end() - 1;
            }
            known->second += '\n';
            known->second.append(valueBegin, static_cast<size_t>(valueEnd - valueBegin));
            lastRepeated = &known->second;
          }
        }
      }
    }
    p = lineEnd;
    while (p < end && (*p == '\r' || *p == '\n'))
      ++p;
  }
  for (const auto & r : repeated)
    *r.first = PString(r.second.data(), static_cast<PINDEX>(r.second.size()));
}

bool SIP_PDU::ParseBody(const char * blockEnd, const char * end, const TelTransport * source)
{
  entityBody.MakeEmpty();
  SetSDP(nullptr);

  const long contentLength = mime.GetContentLength();
  if (contentLength <= 0 && mime.HasContentLength())
    return true;

  const char * begin = SkipWhiteSpace(blockEnd, end);
  if (begin == nullptr)
    return true;
  const char * bodyEnd = end;
  if (contentLength > 0 && contentLength < end - begin)
    bodyEnd = begin + contentLength;
  if (bodyEnd <= begin)
    return true;

  // The data was checked whole, so a body cut short by its length is valid
  // unless the cut falls inside a character: such a body would not read
  // back.
  if (bodyEnd < end && (static_cast<unsigned char>(*bodyEnd) & 0xC0) == 0x80) {
    PTRACE(5, "SIP\tPDU parse error: message contains non UTF-8 characters" << On{source});
    return Refuse(400);
  }

  entityBody = PString(begin, static_cast<PINDEX>(bodyEnd - begin));

  const PString contentType = mime.GetContentType();
  if (contentType.CompareN("application/", 12) == EqualTo && contentType.Mid(12).EqualsIgnoringCase("sdp")) {
    SDPSessionDescription * description = new SDPSessionDescription(TelTransportAddress());
    if (description->Decode(entityBody))
      SetSDP(description);
    else
      delete description;
  }
  return true;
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

  PString top = mime.GetTopVia();

  const PString sentBy = ViaSentBy(top);
  const PString host = sentBy.Left(sentBy.Find(':'));
  // The sent-by is read as a literal only: a host name always differs.
  PIPSocket::Address sentByIp;
  if (host.FindSpan("0123456789.") == PMaxIndex)
    sentByIp = PIPSocket::Address(host);

  // An rport that names no port (a client sends it empty) gets the port the
  // request came from: the answer goes back there.
  if (SIPMIMEInfo::HasFieldParameter("rport", top) && !IsPortNumber(SIPMIMEInfo::GetFieldParameter("rport", top))) {
    SIPMIMEInfo::SetFieldParameter("rport", top, PString(static_cast<unsigned>(senderPort)));
    SIPMIMEInfo::SetFieldParameter("received", top, senderIp.AsString());
  }
  else if (!(senderIp == sentByIp))
    SIPMIMEInfo::SetFieldParameter("received", top, senderIp.AsString());

  mime.SetTopVia(top);
}

TelTransportAddress SIP_PDU::GetViaAddress(const SIPEndPoint & endpoint) const
{
  const PString top = mime.GetTopVia();
  const PString hostPort = ViaSentBy(top);
  const PINDEX colon = hostPort.Find(':');
  PString host = hostPort.Left(colon);
  PString port = colon != PMaxIndex ? hostPort.Mid(colon + 1)
                                    : PString(static_cast<unsigned>(endpoint.GetDefaultSignalPort()));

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
                             ViaTransport(top).EqualsIgnoringCase("TCP") ? "tcp$" : "udp$");
}
