#include "tel/sip/pdu/sdp/SDPMediaDescription.h"

#include "pbase/core/trace.h"
#include "tel/StandardFormats.h"

#include <ostream>
#include <sstream>

namespace {

const char * const MediaTypeNames[] = {"Audio", "Video", "Application", "Image", "Unknown"};
const char * const DirectionLines[] = {"a=recvonly", "a=sendonly", "a=sendrecv", "a=inactive"};
const char * const SetupLines[] = {"a=direction:active", "a=direction:passive", "a=direction:both",
                                   "a=direction:reuse"};

bool IsTelephoneEventName(const PString & name)
{
  return name == GetTelRFC2833().GetEncodingName();
}

// A decimal RTP payload type, 0 to 127, and nothing else.
bool ReadPayloadType(const PString & text, int & payloadType)
{
  const PINDEX length = text.GetLength();
  if (length == 0 || length > 3 || text.FindSpan("0123456789") != PMaxIndex)
    return false;
  payloadType = static_cast<int>(text.AsUnsigned());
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
  GetSDPAddressIpAndPort(address, ip, port);
  return ip;
}

WORD PortOf(const TelTransportAddress & address)
{
  PIPSocket::Address ip;
  WORD port = 0;
  GetSDPAddressIpAndPort(address, ip, port);
  return port;
}

} // namespace

// ------------------------------------------------------------ address helpers

void PrintMediaType(std::ostream & strm, int mediaType)
{
  if (mediaType >= 0 && mediaType < SDPMediaDescription::NumMediaTypes)
    strm << MediaTypeNames[mediaType];
  else
    strm << "MediaTypes<" << mediaType << '>';
}

bool GetSDPAddressIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip, WORD & port)
{
  PString host = address.Mid(address.Find('$') + 1);
  port = 0;
  const PINDEX colon = host.Find(':');
  if (colon != PMaxIndex) {
    const PString portText = host.Mid(colon + 1);
    if (portText.IsEmpty() || portText.FindSpan("0123456789") != PMaxIndex || portText.AsUnsigned() > 65535)
      return false;
    port = static_cast<WORD>(portText.AsUnsigned());
    host = host.Left(colon);
  }
  // Literals only: "%name" would pick an interface, names a lookup.
  if (host.IsEmpty() || host.FindSpan("0123456789.") != PMaxIndex)
    return false;
  return PIPSocket::Address::FromString(host, ip);
}

TelTransportAddress MakeSDPAddress(const PIPSocket::Address & ip, WORD port)
{
  return TelTransportAddress(PString(PString::Printf, "udp$%s:%u", static_cast<const char *>(ip.AsString()),
                                     static_cast<unsigned>(port)));
}

TelTransportAddress ParseConnectAddress(const PStringArray & fields, PINDEX index)
{
  if (fields.GetSize() != index + 3) {
    PTRACE(1, "SDP\tConnect address has invalid (" << fields.GetSize() << ") elements");
    return TelTransportAddress();
  }
  if (!fields[index].EqualsIgnoringCase("IN")) {
    PTRACE(1, "SDP\tConnect address has invalid network \"" << fields[index] << '"');
    return TelTransportAddress();
  }
  if (!fields[index + 1].EqualsIgnoringCase("IP4")) {
    PTRACE(1, "SDP\tConnect address has invalid address type \"" << fields[index + 1] << '"');
    return TelTransportAddress();
  }
  return TelTransportAddress("udp$" + fields[index + 2]);
}

TelTransportAddress ParseConnectAddress(const PString & text)
{
  return ParseConnectAddress(text.Split(" ", true), 0);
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
  if (IsTelephoneEvent())
    AddNTEString("0-15");
}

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
  if (IsTelephoneEvent()) {
    events.clear();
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
  if (token[0] == ',')
    token.Delete(0, 1);
  if (!token.IsEmpty() && token[token.GetLength() - 1] == ',')
    token.Delete(token.GetLength() - 1, 1);

  const PINDEX dash = token.Find('-');
  PInt64 first = token.Left(dash).AsInt64();
  PInt64 last = dash == PMaxIndex ? first : token.Mid(dash + 1).AsInt64();
  // Events are 0-255: a wider range is cut, not walked.
  if (first < 0)
    first = 0;
  if (last > MaxEvent)
    last = MaxEvent;
  for (PInt64 event = first; event <= last; ++event)
    events.insert(static_cast<unsigned>(event));
}

PString SDPMediaFormat::GetNTEString() const
{
  PString text;
  std::set<unsigned>::const_iterator it = events.begin();
  while (it != events.end()) {
    const unsigned first = *it;
    unsigned last = first;
    while (++it != events.end() && *it == last + 1)
      last = *it;
    if (!text.IsEmpty())
      text += ',';
    if (last == first)
      text.AppendFormat("%u", first);
    else
      text.AppendFormat("%u-%u", first, last);
  }
  return text;
}

void SDPMediaFormat::PrintOn(std::ostream & strm) const
{
  if (!encodingName.IsEmpty()) {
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
  switch (type) {
    case Audio: mediaName = "audio"; break;
    case Video: mediaName = "video"; break;
    case Image: mediaName = "image"; break;
    default: break;
  }
}

bool SDPMediaDescription::Decode(const PString & value)
{
  const PStringArray fields = value.Split(" ", true);
  if (fields.GetSize() < 4) {
    PTRACE(1, "SDP\tMedia session has only " << fields.GetSize() << " elements");
    return false;
  }

  mediaName = fields[0];
  if (mediaName == "video")
    mediaType = Video;
  else if (mediaName == "audio")
    mediaType = Audio;
  else if (mediaName == "image")
    mediaType = Image;
  else {
    PTRACE(1, "SDP\tUnknown media type " << mediaName);
    mediaType = Unknown;
  }

  PString portText = fields[1];
  transport = fields[2];

  const PINDEX slash = portText.Find('/');
  if (slash != PMaxIndex) {
    PTRACE(1, "SDP\tMedia header contains port count - " << portText);
    portCount = portText.Mid(slash + 1).AsUnsigned();
    portText = portText.Left(slash);
  }
  else
    portCount = 1;

  const DWORD port = portText.AsUnsigned();
  if (port > 65535) {
    PTRACE(1, "SDP\tMedia session port out of range: " << portText);
    return false;
  }
  PTRACE(4, "SDP\tMedia session port=" << port);

  if (transport != "RTP/AVP" && transport != "udptl")
    return false;

  transportAddress = MakeSDPAddress(IpOf(transportAddress), static_cast<WORD>(port));

  for (PINDEX i = 3; i < fields.GetSize(); ++i) {
    int payloadType;
    if (mediaType == Image)
      formats.Append(new SDPMediaFormat(96, fields[i], 0));
    else if (ReadPayloadType(fields[i], payloadType))
      formats.Append(new SDPMediaFormat(payloadType));
    else
      PTRACE(2, "SDP\tMedia format " << fields[i] << " is no RTP payload type, dropped");
  }
  return true;
}

SDPMediaFormat * SDPMediaDescription::FindFormat(int payloadType) const
{
  for (SDPMediaFormat & format : formats) {
    if (format.GetPayloadType() == payloadType)
      return &format;
  }
  return nullptr;
}

void SDPMediaDescription::SetAttribute(const PString & text)
{
  const PINDEX colon = text.Find(':');
  if (colon == PMaxIndex) {
    const PCaselessString word = text;
    if (word == "sendonly")
      direction = SendOnly;
    else if (word == "recvonly")
      direction = RecvOnly;
    else if (word == "sendrecv")
      direction = SendRecv;
    else if (word == "inactive")
      direction = Inactive;
    else
      PTRACE(2, "SDP\tMalformed media attribute " << text);
    return;
  }

  const PCaselessString name = text.Left(colon);
  const PString value = text.Mid(colon + 1);

  if (name == "ptime")
    packetTime = value.AsUnsigned();
  else if (name == "direction") {
    const PINDEX blank = value.Find(' ');
    const PCaselessString word = value.Left(blank);
    if (blank != PMaxIndex)
      setupAddress = ParseConnectAddress(value.Mid(blank + 1));
    if (word == "active")
      setupDirection = SetupActive;
    else if (word == "passive")
      setupDirection = SetupPassive;
    else if (word == "reuse")
      setupDirection = SetupReuse;
    else if (word == "both")
      setupDirection = SetupBoth;
    else
      PTRACE(2, "SDP\tMalformed media attribute " << text);
  }
  else if (name == "rtpmap" || name == "fmtp")
    SetFormatAttribute(name, value, text);
  else
    attributes.SetAt(name, value);
}

void SDPMediaDescription::SetFormatAttribute(const PString & name, const PString & value, const PString & text)
{
  const PINDEX blank = value.Find(' ');
  if (blank == PMaxIndex) {
    PTRACE(2, "SDP\tMalformed media attribute " << text);
    return;
  }

  int payloadType = 0;
  SDPMediaFormat * format = ReadPayloadType(value.Left(blank), payloadType) ? FindFormat(payloadType) : nullptr;
  if (format == nullptr) {
    PTRACE(2, "SDP\tMedia attribute " << name << " found for unknown RTP type " << PayloadTypeText(payloadType));
    return;
  }

  const PString rest = value.Mid(blank + 1).Trim();
  if (name == "fmtp") {
    format->SetFMTP(rest);
    return;
  }

  const PStringArray parts = rest.Split("/", true);
  if (parts.GetSize() < 2) {
    PTRACE(2, "SDP\tMalformed rtpmap attribute for " << PayloadTypeText(payloadType));
    return;
  }
  format->SetEncodingName(parts[0]);
  format->SetClockRate(parts[1].AsUnsigned());
  if (parts.GetSize() >= 3)
    format->SetParameters(parts[2]);
}

void SDPMediaDescription::PrintOn(std::ostream & strm) const
{
  PrintSection(GetConnectAddressString(transportAddress), strm);
}

void SDPMediaDescription::PrintOn(const TelTransportAddress & commonAddress, std::ostream & strm) const
{
  if (IpOf(commonAddress) == IpOf(transportAddress))
    PrintSection(PString(), strm);
  else
    PrintSection(GetConnectAddressString(transportAddress), strm);
}

void SDPMediaDescription::PrintSection(const PString & connectText, std::ostream & strm) const
{
  if (formats.IsEmpty())
    return;

  const bool rtp = transport == "RTP/AVP";
  strm << "m=" << mediaName << ' ' << PortOf(transportAddress) << ' ' << transport;
  for (const SDPMediaFormat & format : formats) {
    if (rtp)
      strm << ' ' << format.GetPayloadType();
    else
      strm << ' ' << format.GetEncodingName();
  }
  strm << "\r\n";

  if (!connectText.IsEmpty())
    strm << "c=" << connectText << "\r\n";

  if (rtp) {
    for (const SDPMediaFormat & format : formats)
      strm << format;
    if (packetTime != 0)
      strm << "a=ptime:" << packetTime << "\r\n";
    if (direction < Undefined)
      strm << DirectionLines[direction] << "\r\n";
    if (setupDirection < SetupNone) {
      strm << SetupLines[setupDirection];
      if (setupDirection == SetupActive) {
        const PIPSocket::Address ip = IpOf(setupAddress);
        if (ip.IsValid() && !ip.IsLoopback())
          strm << ' ' << GetConnectAddressString(setupAddress);
      }
      strm << "\r\n";
    }
  }

  for (PINDEX i = 0; i < attributes.GetSize(); ++i)
    strm << "a=" << attributes.GetKeyAt(i) << ':' << attributes.GetDataAt(i) << "\r\n";
}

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
  formats.Append(format);
}

void SDPMediaDescription::AddTelMediaFormat(const TelMediaFormat & mediaFormat,
                                            const RTP_DataFrame::PayloadMapType & map)
{
  if (!mediaFormat.IsValidForProtocol("sip"))
    return;

  int payloadType = mediaFormat.GetPayloadType();
  const RTP_DataFrame::PayloadMapType::const_iterator entry = map.find(payloadType);
  if (entry != map.end())
    payloadType = entry->second;

  const PString & name = mediaFormat.GetEncodingName();
  if (payloadType >= RTP_DataFrame::MaxPayloadType || name.IsEmpty())
    return;

  const unsigned clockRate = static_cast<unsigned>(mediaFormat.GetClockRate());
  for (const SDPMediaFormat & format : formats) {
    if (format.GetPayloadType() == payloadType ||
        (format.GetEncodingName().EqualsIgnoringCase(name) && format.GetClockRate() == clockRate))
      return;
  }

  SDPMediaFormat * format = new SDPMediaFormat(payloadType, name, clockRate);
  const PString fmtp = mediaFormat.GetOptionString("fmtp");
  if (!fmtp.IsEmpty())
    format->SetFMTP(fmtp);
  formats.Append(format);
}

void SDPMediaDescription::AddTelMediaFormats(const TelMediaFormatList & list, unsigned sessionID,
                                             const RTP_DataFrame::PayloadMapType & map)
{
  for (const TelMediaFormat & format : list) {
    if (format.GetDefaultSessionID() == sessionID && format.GetPayloadType() != TelMediaFormat::NoPayloadType)
      AddTelMediaFormat(format, map);
  }
}
