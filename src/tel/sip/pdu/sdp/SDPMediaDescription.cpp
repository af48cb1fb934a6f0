/*
 * Reads and writes SDP media sections ("m=" lines with their "c=" and "a=" lines), and converts
 * between "udp$ip:port" transport addresses and SDP connection text. Decode parses the m= line
 * into a list of SDPMediaFormat objects. SetAttribute then routes each a= line, attaching rtpmap
 * and fmtp lines to formats looked up by payload type, so Decode must run before the attributes
 * are fed in. PrintSection writes the section back, repeating the format list as read
 * (readFormats) until AddMediaFormat clears it. Telephone-event formats keep their event numbers
 * in a bitset rather than as fmtp text.
 */
#include "tel/sip/pdu/sdp/SDPMediaDescription.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"
#include "tel/sip/pdu/sdp/SDPText.h"

#include <cstring>
#include <ostream>
#include <sstream>

using namespace SDPText;

namespace {

// PrintMediaType indexes this by the media type number, guarded by NumMediaTypes.
const char * const MediaTypeNames[] = {"Audio", "Video", "Application", "Image", "Unknown"};
// PrintSection indexes this by direction, so the entry order must match the direction values below
// Undefined.
const char * const DirectionLines[] = {"a=recvonly", "a=sendonly", "a=sendrecv", "a=inactive"};
// Indexed by setupDirection below SetupNone; only the active line may have an address appended
// after it.
const char * const SetupLines[] = {"a=direction:active", "a=direction:passive", "a=direction:both",
                                   "a=direction:reuse"};

bool IsTelephoneEventName(const PString & name)
{
  return name == GetTelRFC2833().GetEncodingName();
}

// A decimal RTP payload type, 0 to 127, and nothing else.
bool ReadPayloadType(std::string_view text, int & payloadType)
{
  // More than three digits cannot be 127 or less, so "1000" fails here, while "128" passes the
  // loop and fails the final test.
  if (text.empty() || text.size() > 3)
    return false;
  int value = 0;
  for (char c : text) {
    if (!PAsciiIsDigit(c))
      return false;
    value = value * 10 + (c - '0');
  }
  // Stored even when above 127, so a caller that logs the value after a failure shows what was
  // read.
  payloadType = value;
  return payloadType <= 127;
}

PString PayloadTypeText(int payloadType)
{
  std::ostringstream strm;
  RTP_DataFrame::PrintPayloadType(strm, payloadType);
  return strm.str().c_str();
}

// The IP address of an address, 0.0.0.0 when it has none.
PIPSocket::Address IpOf(const TelTransportAddress & address)
{
  PIPSocket::Address ip;
  WORD port = 0;
  // The result is ignored, so an address that cannot be parsed yields the default IP.
  GetSDPAddressIpAndPort(address, ip, port);
  return ip;
}

WORD PortOf(const TelTransportAddress & address)
{
  PIPSocket::Address ip;
  WORD port = 0;
  // Port is zero when no port text is present, but a parsed port is kept even if the host then
  // fails the literal test.
  GetSDPAddressIpAndPort(address, ip, port);
  return port;
}

} // namespace

// ------------------------------------------------------------ address helpers

void PrintMediaType(std::ostream & strm, int mediaType)
{
  // Values outside the table print as "MediaTypes<n>" instead of indexing past its end.
  if (mediaType >= 0 && mediaType < SDPMediaDescription::NumMediaTypes)
    strm << MediaTypeNames[mediaType];
  else
    strm << "MediaTypes<" << mediaType << '>';
}

bool GetSDPAddressIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip, WORD & port)
{
  std::string_view host(address, static_cast<size_t>(address.GetLength()));
  const size_t dollar = host.find('$');
  host = dollar == std::string_view::npos ? std::string_view() : host.substr(dollar + 1);
  port = 0;
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view portText = host.substr(colon + 1);
    if (portText.empty() || !AllOf(portText, "0123456789") || UnsignedOf(portText) > 65535)
      return false;
    port = static_cast<WORD>(UnsignedOf(portText));
    host = host.substr(0, colon);
  }
  // Literals only: "%name" would pick an interface, names a lookup.
  if (host.empty() || !AllOf(host, "0123456789."))
    return false;
  // The character test admits text like "1..2"; whether it is an address is left to FromString.
  return PIPSocket::Address::FromString(ToString(host), ip);
}

TelTransportAddress MakeSDPAddress(const PIPSocket::Address & ip, WORD port)
{
  // Joined in one buffer, not formatted: the C run time's formatting costs a
  // microsecond under Wine, and every media line read makes one of these.
  const PString host = ip.AsString();  // a dotted quad: at most 15 characters
  // "udp$" (4) plus at most 15 address characters, a colon and 5 port digits is 25 characters, so
  // 32 bytes hold it, and no terminator is needed because the length is passed explicitly.
  char text[32] = "udp$";
  char * p = text + 4;
  std::memcpy(p, static_cast<const char *>(host), static_cast<size_t>(host.GetLength()));
  p += host.GetLength();
  *p++ = ':';
  p = AppendDecimal(p, port);
  return TelTransportAddress(PString(text, static_cast<PINDEX>(p - text)));
}

TelTransportAddress ParseConnectAddress(std::string_view text)
{
  const PINDEX count = FieldCount(text);
  if (count != 3) {
    PTRACE(1, "SDP\tConnect address has invalid (" << count << ") elements");
    return TelTransportAddress();
  }
  Fields fields(text);
  const std::string_view network = fields.Next();
  if (!EqualsWord(network, "IN")) {
    PTRACE(1, "SDP\tConnect address has invalid network \"" << network << '"');
    return TelTransportAddress();
  }
  const std::string_view addressType = fields.Next();
  if (!EqualsWord(addressType, "IP4")) {
    PTRACE(1, "SDP\tConnect address has invalid address type \"" << addressType << '"');
    return TelTransportAddress();
  }
  // The address word is not checked here and has no port, so the result yields port zero, and a
  // host name later fails GetSDPAddressIpAndPort.
  PString address("udp$");
  address += ToString(fields.Next());
  return TelTransportAddress(address);
}

PString GetConnectAddressString(const TelTransportAddress & address)
{
  PIPSocket::Address ip;
  WORD port = 0;
  if (!address.IsEmpty() && GetSDPAddressIpAndPort(address, ip, port) && ip.IsValid())
    return "IN IP4 " + ip.AsString();
  return "IN IP4 0.0.0.0";
}

// ------------------------------------------------------------ SDPMediaFormat

SDPMediaFormat::SDPMediaFormat(int type, const char * name, unsigned rate, const char * params)
  : payloadType(type)
  , clockRate(rate)
  , encodingName(name)
  , parameters(params)
{
  // A telephone-event format starts with events 0-15, the DTMF digits, set.
  if (IsTelephoneEvent())
    AddNTEString("0-15");
}

// Builds an 8000 Hz telephone-event format from event text such as "0-15,32".
SDPMediaFormat::SDPMediaFormat(const PString & eventText, int type)
  : payloadType(type)
  , clockRate(8000)
  , encodingName(GetTelRFC2833().GetEncodingName())
{
  AddNTEString(eventText);
}

bool SDPMediaFormat::IsTelephoneEvent() const
{
  return IsTelephoneEventName(encodingName);
}

void SDPMediaFormat::SetFMTP(const PString & text)
{
  // For telephone events the fmtp text replaces the whole event set; any other format keeps its
  // text verbatim.
  if (IsTelephoneEvent()) {
    events.reset();
    AddNTEString(text);
  }
  else
    fmtp = text;
}

PString SDPMediaFormat::GetFMTP() const
{
  return IsTelephoneEvent() ? GetNTEString() : fmtp;
}

void SDPMediaFormat::AddNTEString(const PString & text)
{
  const PStringArray tokens = text.Split(",", false);
  for (PINDEX i = 0; i < tokens.GetSize(); ++i) {
    if (!tokens[i].IsEmpty())
      AddNTEToken(tokens[i]);
  }
}

void SDPMediaFormat::AddNTEToken(const PString & text)
{
  PString token = text.Trim();
  // A token may still carry a comma at either edge; both are stripped before the range is read.
  if (token[0] == ',')
    token.Delete(0, 1);
  if (!token.IsEmpty() && token[token.GetLength() - 1] == ',')
    token.Delete(token.GetLength() - 1, 1);

  // "0-15" gives first 0 and last 15; for "16" Find returns PMaxIndex, Left takes the whole token
  // and first equals last.
  const PINDEX dash = token.Find('-');
  PInt64 first = token.Left(dash).AsInt64();
  PInt64 last = dash == PMaxIndex ? first : token.Mid(dash + 1).AsInt64();
  // Events are 0-255: a wider range is cut, not walked.
  if (first < 0)
    first = 0;
  // A reversed range such as "15-0", or "300" once last is clamped to MaxEvent, sets nothing
  // because the loop never runs.
  if (last > MaxEvent)
    last = MaxEvent;
  for (PInt64 event = first; event <= last; ++event)
    events.set(static_cast<size_t>(event));
}

PString SDPMediaFormat::GetNTEString() const
{
  PString text;
  // Walks runs of set bits, so events 0 to 15 and 32 print as "0-15,32".
  for (unsigned first = 0; first <= MaxEvent; ++first) {
    if (!events.test(first))
      continue;
    unsigned last = first;
    // The bound keeps test(last + 1) inside the bitset.
    while (last < MaxEvent && events.test(last + 1))
      ++last;
    if (!text.IsEmpty())
      text += ',';
    if (last == first)
      text.AppendFormat("%u", first);
    else
      text.AppendFormat("%u-%u", first, last);
    // Resumes after the run; the loop's increment steps past it.
    first = last;
  }
  return text;
}

void SDPMediaFormat::PrintOn(std::ostream & strm) const
{
  // A format with an empty encoding name writes no rtpmap line, only its fmtp line if it has one.
  if (!encodingName.IsEmpty()) {
    // For example "a=rtpmap:8 PCMA/8000", with parameters such as a channel count appended as
    // "/2".
    strm << "a=rtpmap:" << payloadType << ' ' << encodingName << '/' << clockRate;
    if (!parameters.IsEmpty())
      strm << '/' << parameters;
    strm << "\r\n";
  }
  const PString fmtpText = GetFMTP();
  if (!fmtpText.IsEmpty())
    strm << "a=fmtp:" << payloadType << ' ' << fmtpText << "\r\n";
}

TelMediaFormat SDPMediaFormat::GetMediaFormat() const
{
  return TelMediaFormat(payloadType, static_cast<int>(clockRate), encodingName);
}

// ------------------------------------------------------------ SDPMediaDescription

SDPMediaDescription::SDPMediaDescription(const TelTransportAddress & address, MediaType type)
  : mediaType(type)
  , portCount(1)
  , transport(type == Image ? "udptl" : "RTP/AVP")
  , transportAddress(address)
  , direction(Undefined)
  , setupDirection(SetupNone)
  , packetTime(0)
{
  // Any other type leaves mediaName as constructed.
  switch (type) {
    case Audio: mediaName = "audio"; break;
    case Video: mediaName = "video"; break;
    case Image: mediaName = "image"; break;
    default: break;
  }
}

bool SDPMediaDescription::Decode(std::string_view value)
{
  // An m= line needs media, port, transport and at least one format.
  const PINDEX count = FieldCount(value);
  if (count < 4) {
    PTRACE(1, "SDP\tMedia session has only " << count << " elements");
    return false;
  }

  Fields fields(value);
  const std::string_view name = fields.Next();
  // The name is kept verbatim, so an unknown media type still prints back under its own name.
  mediaName = ToString(name);
  if (EqualsWord(name, "video"))
    mediaType = Video;
  else if (EqualsWord(name, "audio"))
    mediaType = Audio;
  else if (EqualsWord(name, "image"))
    mediaType = Image;
  else {
    PTRACE(1, "SDP\tUnknown media type " << name);
    mediaType = Unknown;
  }

  std::string_view portText = fields.Next();
  const std::string_view transportText = fields.Next();
  transport = ToString(transportText);

  const size_t slash = portText.find('/');
  if (slash != std::string_view::npos) {
    PTRACE(1, "SDP\tMedia header contains port count - " << portText);
    // "49170/2" gives a count of 2 and port 49170.
    portCount = UnsignedOf(portText.substr(slash + 1));
    portText = portText.substr(0, slash);
  }
  else
    portCount = 1;

  const DWORD port = UnsignedOf(portText);
  if (port > 65535) {
    PTRACE(1, "SDP\tMedia session port out of range: " << portText);
    return false;
  }
  PTRACE(4, "SDP\tMedia session port=" << port);

  // Any other transport is refused after mediaName, mediaType, transport and portCount have
  // already been overwritten.
  if (!EqualsWord(transportText, "RTP/AVP") && !EqualsWord(transportText, "udptl"))
    return false;

  // Keeps whatever IP the address already holds and replaces only the port.
  transportAddress = MakeSDPAddress(IpOf(transportAddress), static_cast<WORD>(port));

  // Fax over UDP names its formats; an RTP/AVP line numbers them, whatever
  // its media, and writes an rtpmap line for each named one.
  const bool named = mediaType == Image && !EqualsWord(transportText, "RTP/AVP");
  // Non-empty fields are rejoined with single blanks, so readFormats reprints the list as
  // received, including formats dropped below.
  std::string formatText;
  while (fields.More()) {
    const std::string_view field = fields.Next();
    if (!field.empty()) {
      if (!formatText.empty())
        formatText += ' ';
      formatText += field;
    }
    int payloadType;
    // Named formats all get payload type 96 and clock rate 0, since udptl formats are names such
    // as "t38" with no numbers.
    if (named)
      formats.Append(new SDPMediaFormat(96, ToString(field), 0));
    else if (ReadPayloadType(field, payloadType))
      formats.Append(new SDPMediaFormat(payloadType));
    else
      PTRACE(2, "SDP\tMedia format " << field << " is no RTP payload type, dropped");
  }
  readFormats = PString(formatText.data(), static_cast<PINDEX>(formatText.size()));
  return true;
}

SDPMediaFormat * SDPMediaDescription::FindFormat(int payloadType) const
{
  // The first match wins; the pointer refers to an element held in formats.
  for (SDPMediaFormat & format : formats) {
    if (format.GetPayloadType() == payloadType)
      return &format;
  }
  return nullptr;
}

void SDPMediaDescription::SetAttribute(std::string_view text)
{
  // Text without a colon can only be one of the four direction flags; any other bare flag is
  // logged and dropped.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (EqualsWord(text, "sendonly"))
      direction = SendOnly;
    else if (EqualsWord(text, "recvonly"))
      direction = RecvOnly;
    else if (EqualsWord(text, "sendrecv"))
      direction = SendRecv;
    else if (EqualsWord(text, "inactive"))
      direction = Inactive;
    else
      PTRACE(2, "SDP\tMalformed media attribute " << text);
    return;
  }

  // Split at the first colon, so a value may itself hold colons; names other than ptime,
  // direction, rtpmap and fmtp are stored caselessly in attributes, where a repeat replaces the
  // earlier value.
  const std::string_view name = text.substr(0, colon);
  const std::string_view value = text.substr(colon + 1);

  if (EqualsWord(name, "ptime"))
    packetTime = UnsignedOf(value);
  else if (EqualsWord(name, "direction")) {
    const size_t blank = value.find(' ');
    const std::string_view word = value.substr(0, blank);
    if (blank != std::string_view::npos)
      setupAddress = ParseConnectAddress(value.substr(blank + 1));
    if (EqualsWord(word, "active"))
      setupDirection = SetupActive;
    else if (EqualsWord(word, "passive"))
      setupDirection = SetupPassive;
    else if (EqualsWord(word, "reuse"))
      setupDirection = SetupReuse;
    else if (EqualsWord(word, "both"))
      setupDirection = SetupBoth;
    else
      PTRACE(2, "SDP\tMalformed media attribute " << text);
  }
  else if (EqualsWord(name, "rtpmap"))
    SetFormatAttribute(true, value, text);
  else if (EqualsWord(name, "fmtp"))
    SetFormatAttribute(false, value, text);
  else
    attributes.SetAt(PCaselessString(ToString(name)), ToString(value));
}

void SDPMediaDescription::SetFormatAttribute(bool rtpmap, std::string_view value, std::string_view text)
{
  // The value is "<payload type> <rest>", as in "8 PCMA/8000".
  const size_t blank = value.find(' ');
  if (blank == std::string_view::npos) {
    PTRACE(2, "SDP\tMalformed media attribute " << text);
    return;
  }

  int payloadType = 0;
  // The attribute applies only to a format already listed on the m= line; after a bad number,
  // payloadType holds what ReadPayloadType left, for the log.
  SDPMediaFormat * format = ReadPayloadType(value.substr(0, blank), payloadType) ? FindFormat(payloadType) : nullptr;
  if (format == nullptr) {
    PTRACE(2, "SDP\tMedia attribute " << text.substr(0, text.find(':')) << " found for unknown RTP type "
               << PayloadTypeText(payloadType));
    return;
  }

  const std::string_view rest = Trimmed(value.substr(blank + 1));
  if (!rtpmap) {
    format->SetFMTP(ToString(rest));
    return;
  }

  // Needs at least name and rate: "opus/48000/2" sets name opus, rate 48000 and parameters "2",
  // while "PCMA" alone is refused.
  if (FieldCount(rest, '/') < 2) {
    PTRACE(2, "SDP\tMalformed rtpmap attribute for " << PayloadTypeText(payloadType));
    return;
  }
  Fields parts(rest, '/');
  format->SetEncodingName(ToString(parts.Next()));
  format->SetClockRate(UnsignedOf(parts.Next()));
  // The parameters end the printed line, where blanks would not read back.
  if (parts.More())
    format->SetParameters(ToString(Trimmed(parts.Next())));
}

void SDPMediaDescription::PrintOn(std::ostream & strm) const
{
  // Printed on its own, a section always carries a c= line.
  PrintSection(GetConnectAddressString(transportAddress), strm);
}

void SDPMediaDescription::PrintOn(const TelTransportAddress & commonAddress, std::ostream & strm) const
{
  // Only the IPs are compared, so a section sharing the session IP omits its c= line whatever the
  // ports.
  if (IpOf(commonAddress) == IpOf(transportAddress))
    PrintSection(PString(), strm);
  else
    PrintSection(GetConnectAddressString(transportAddress), strm);
}

PString SDPMediaDescription::GetFormatText() const
{
  // The text as read wins until AddMediaFormat clears it.
  if (!readFormats.IsEmpty())
    return readFormats;
  std::ostringstream text;
  // RTP lists payload numbers; other transports list encoding names.
  const bool rtp = transport == "RTP/AVP";
  const char * separator = "";
  for (const SDPMediaFormat & format : formats) {
    text << separator;
    separator = " ";
    if (rtp)
      text << format.GetPayloadType();
    else
      text << format.GetEncodingName();
  }
  return text.str().c_str();
}

bool SDPMediaDescription::IsUsable() const
{
  // A zero port, as CreateRefusal writes, is never usable.
  if (PortOf(transportAddress) == 0)
    return false;
  switch (mediaType) {
    case Audio:
    case Video:
      return transport == "RTP/AVP";
    case Image:
      return transport == "udptl";
    default:
      return false;
  }
}

SDPMediaDescription * SDPMediaDescription::CreateRefusal(const TelTransportAddress & address) const
{
  // The refusal copies name, transport and format text but no format objects, and carries port
  // zero; the caller receives the new object.
  SDPMediaDescription * refusal = new SDPMediaDescription(MakeSDPAddress(IpOf(address), 0), mediaType);
  refusal->mediaName = mediaName;
  refusal->transport = transport;
  refusal->readFormats = GetFormatText();
  return refusal;
}

void SDPMediaDescription::PrintSection(const PString & connectText, std::ostream & strm) const
{
  // A section that reports no formats prints nothing at all.
  if (!HasFormats())
    return;

  // For example "m=audio 49170 RTP/AVP 0 8 101".
  strm << "m=" << mediaName << ' ' << PortOf(transportAddress) << ' ' << transport << ' ' << GetFormatText()
       << "\r\n";

  if (!connectText.IsEmpty())
    strm << "c=" << connectText << "\r\n";

  // Format, ptime and direction lines are written only for RTP/AVP; a udptl section gets just m=,
  // c= and the generic attributes.
  if (transport == "RTP/AVP") {
    for (const SDPMediaFormat & format : formats)
      strm << format;
    if (packetTime != 0)
      strm << "a=ptime:" << packetTime << "\r\n";
    if (direction < Undefined)
      strm << DirectionLines[direction] << "\r\n";
    if (setupDirection < SetupNone) {
      strm << SetupLines[setupDirection];
      // Only the active setup line carries an address, and only a valid, non-loopback one.
      if (setupDirection == SetupActive) {
        const PIPSocket::Address ip = IpOf(setupAddress);
        if (ip.IsValid() && !ip.IsLoopback())
          strm << ' ' << GetConnectAddressString(setupAddress);
      }
      strm << "\r\n";
    }
  }

  // Generic attributes come last, for every transport.
  for (PINDEX i = 0; i < attributes.GetSize(); ++i)
    strm << "a=" << attributes.GetKeyAt(i) << ':' << attributes.GetDataAt(i) << "\r\n";
}

// Formats with no known media format are logged and skipped; the rest are kept only when their
// default session matches sessionID.
TelMediaFormatList SDPMediaDescription::GetMediaFormats(unsigned sessionID) const
{
  TelMediaFormatList list;
  for (const SDPMediaFormat & format : formats) {
    const TelMediaFormat mediaFormat = format.GetMediaFormat();
    if (mediaFormat.IsEmpty()) {
      PTRACE(2, "SIP\tRTP payload type " << PayloadTypeText(format.GetPayloadType())
                 << " not matched to audio codec");
      continue;
    }
    if (mediaFormat.GetDefaultSessionID() == sessionID) {
      PTRACE(2, "SIP\tRTP payload type " << PayloadTypeText(format.GetPayloadType())
                 << " matched to codec " << mediaFormat);
      list.Add(mediaFormat);
    }
  }
  return list;
}

void SDPMediaDescription::AddRTPTranslation(unsigned sessionID, RTP_DataFrame::PayloadMapType & map) const
{
  for (const SDPMediaFormat & format : formats) {
    const TelMediaFormat mediaFormat = format.GetMediaFormat();
    // A translation is recorded only where the media format's own payload type differs from the
    // one this SDP uses.
    if (mediaFormat.IsEmpty() || mediaFormat.GetDefaultSessionID() != sessionID ||
        mediaFormat.GetPayloadType() == format.GetPayloadType())
      continue;
    map.insert(std::make_pair(mediaFormat.GetPayloadType(), format.GetPayloadType()));
    PTRACE(2, "SIP\tAdding RTP translation from " << mediaFormat.GetPayloadType() << " to "
               << format.GetPayloadType());
  }
}

void SDPMediaDescription::AddMediaFormat(SDPMediaFormat * format)
{
  // The line as read no longer names every format.
  readFormats.MakeEmpty();
  formats.Append(format);
}

void SDPMediaDescription::AddTelMediaFormat(const TelMediaFormat & mediaFormat,
                                            const RTP_DataFrame::PayloadMapType & map)
{
  // Formats not valid for SIP are never offered.
  if (!mediaFormat.IsValidForProtocol("sip"))
    return;

  int payloadType = mediaFormat.GetPayloadType();
  const RTP_DataFrame::PayloadMapType::const_iterator entry = map.find(payloadType);
  // The map lets a format be offered under another payload type, e.g. an entry 101 to 96 offers
  // 96.
  if (entry != map.end())
    payloadType = entry->second;

  const PString & name = mediaFormat.GetEncodingName();
  // Payload types at or above MaxPayloadType, and nameless formats, cannot be written.
  if (payloadType >= RTP_DataFrame::MaxPayloadType || name.IsEmpty())
    return;

  const unsigned clockRate = static_cast<unsigned>(mediaFormat.GetClockRate());
  // A format already present by payload type, or by name (ignoring case) and clock rate, is
  // skipped, so adding the same list twice adds nothing.
  for (const SDPMediaFormat & format : formats) {
    if (format.GetPayloadType() == payloadType ||
        (format.GetEncodingName().EqualsIgnoringCase(name) && format.GetClockRate() == clockRate))
      return;
  }

  SDPMediaFormat * format = new SDPMediaFormat(payloadType, name, clockRate);
  // For telephone-event formats this text sets the event set, through SetFMTP.
  const PString fmtp = mediaFormat.GetOptionString("fmtp");
  if (!fmtp.IsEmpty())
    format->SetFMTP(fmtp);
  AddMediaFormat(format);
}

void SDPMediaDescription::AddTelMediaFormats(const TelMediaFormatList & list, unsigned sessionID,
                                             const RTP_DataFrame::PayloadMapType & map)
{
  for (const TelMediaFormat & format : list) {
    // Formats without a payload type cannot appear on the m= line.
    if (format.GetDefaultSessionID() == sessionID && format.GetPayloadType() != TelMediaFormat::NoPayloadType)
      AddTelMediaFormat(format, map);
  }
}
