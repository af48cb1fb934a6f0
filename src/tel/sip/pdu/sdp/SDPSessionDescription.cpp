/*
 * Encodes and decodes the session level of an SDP body and puts an answer's media sections in an
 * offer's order. PrintOn writes the session lines and picks one common connection address, so that
 * media sections on it can leave out their own c= line. Decode cuts the text into trimmed
 * one-letter key=value lines and hands each to DecodeLine. After an m= line that the media section
 * accepts, lines go to that section; after a rejected one, they go back to the session level.
 * AnswerInOfferOrder reorders the owned media list against an offer and adds refusals.
 * GetDirection prefers a media section's own direction over the session's.
 */
#include "tel/sip/pdu/sdp/SDPSessionDescription.h"

#include "tel/sip/pdu/sdp/SDPText.h"

#include "pbase/core/ptime.h"
#include "pbase/core/trace.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

using namespace SDPText;

namespace {

// Indexed by Direction, so the order must stay RecvOnly, SendOnly, SendRecv, Inactive: PrintOn
// indexes it with any value below Undefined.
const char * const DirectionLines[] = {"a=recvonly", "a=sendonly", "a=sendrecv", "a=inactive"};

// The session direction named by an a= value, or Undefined.
SDPMediaDescription::Direction DirectionWord(std::string_view word)
{
  // Whole word and case-insensitive: "SendOnly" matches, "sendonly2" does not.
  if (EqualsWord(word, "sendonly"))
    return SDPMediaDescription::SendOnly;
  if (EqualsWord(word, "recvonly"))
    return SDPMediaDescription::RecvOnly;
  if (EqualsWord(word, "sendrecv"))
    return SDPMediaDescription::SendRecv;
  if (EqualsWord(word, "inactive"))
    return SDPMediaDescription::Inactive;
  return SDPMediaDescription::Undefined;
}

} // namespace

// The session id is the current time in seconds, cut to 32 bits, and the version starts equal to
// it.
SDPSessionDescription::SDPSessionDescription(const TelTransportAddress & address)
  : direction(SDPMediaDescription::Undefined)
  , protocolVersion(0)
  , sessionName("Tel SIP Session")
  , ownerUsername("-")
  , ownerSessionId(static_cast<DWORD>(PTime().GetTimeInSeconds()))
  , ownerVersion(ownerSessionId)
  , ownerAddress(address)
  , defaultConnectAddress(address)
  , bandwidthValue(0)
{
}

void SDPSessionDescription::PrintOn(std::ostream & strm) const
{
  // Only media with formats are written, so only they choose the common
  // address: the text then reads back to itself.
  TelTransportAddress common = defaultConnectAddress;
  // Stays empty until the first section that has formats is seen.
  TelTransportAddress first;
  bool anyWritten = false;
  PINDEX onCommon = 0;
  PINDEX onFirst = 0;
  for (const SDPMediaDescription & media : mediaDescriptions) {
    if (!media.HasFormats())
      continue;
    if (!anyWritten)
      first = media.GetTransportAddress();
    anyWritten = true;
    if (media.GetTransportAddress() == common)
      ++onCommon;
    if (media.GetTransportAddress() == first)
      ++onFirst;
  }
  // Without media the session's own connection line is all there is of
  // its address: it is always written.
  bool useCommon = common == first || !anyWritten;
  // For example, the default address is A and the sections with formats are on B, B, A: first is
  // B, onFirst is 2 and onCommon is 1, so B becomes common and only the A section writes its own
  // c= line. With B, A the counts tie at 1, no session c= line is written, and every section
  // writes its own.
  if (!useCommon && onFirst > onCommon) {
    common = first;
    useCommon = true;
  }

  strm << "v=" << protocolVersion << "\r\n"
       << "o=" << ownerUsername << ' ' << ownerSessionId << ' ' << ownerVersion << ' '
       << GetConnectAddressString(ownerAddress) << "\r\n"
       << "s=" << sessionName << "\r\n";
  // Without a common address there is no session c= line; each section's PrintOn(strm) below
  // writes its own.
  if (useCommon)
    strm << "c=" << GetConnectAddressString(common) << "\r\n";
  // Written only when both the modifier and a nonzero value are present.
  if (!bandwidthModifier.IsEmpty() && bandwidthValue != 0)
    strm << "b=" << bandwidthModifier << ':' << bandwidthValue << "\r\n";
  // Any t= line that was read is not kept, so this fixed line is always written.
  strm << "t=0 0\r\n";
  // Undefined writes no direction line.
  if (direction < SDPMediaDescription::Undefined)
    strm << DirectionLines[direction] << "\r\n";
  for (PINDEX i = 0; i < attributes.GetSize(); ++i)
    strm << "a=" << attributes.GetKeyAt(i) << ':' << attributes.GetDataAt(i) << "\r\n";

  for (const SDPMediaDescription & media : mediaDescriptions) {
    if (useCommon)
      media.PrintOn(common, strm);
    else
      media.PrintOn(strm);
  }
}

PString SDPSessionDescription::Encode() const
{
  std::ostringstream strm;
  PrintOn(strm);
  return PString(strm.str().c_str(), static_cast<PINDEX>(strm.str().size()));
}

bool SDPSessionDescription::Decode(const PString & text)
{
  SDPMediaDescription * current = nullptr;
  const char * p = text;
  const char * const end = p + text.GetLength();
  // Each line ends at a CR, an LF or a CRLF. Lines without an '=' (empty lines included) are
  // passed over.
  while (p < end) {
    const char * lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
      ++lineEnd;

    // "key=value", both trimmed; only one-character keys count.
    const char * equals = static_cast<const char *>(memchr(p, '=', static_cast<size_t>(lineEnd - p)));
    if (equals != nullptr) {
      const char * keyBegin = p;
      const char * keyEnd = equals;
      while (keyBegin < keyEnd && PAsciiIsSpace(static_cast<unsigned char>(*keyBegin)))
        ++keyBegin;
      while (keyEnd > keyBegin && PAsciiIsSpace(static_cast<unsigned char>(keyEnd[-1])))
        --keyEnd;
      // " a = x" is read as key 'a'. A key longer than one character, such as "ab=x", is skipped
      // here without a trace.
      if (keyEnd - keyBegin == 1) {
        const char * valueBegin = equals + 1;
        const char * valueEnd = lineEnd;
        while (valueBegin < valueEnd && PAsciiIsSpace(static_cast<unsigned char>(*valueBegin)))
          ++valueBegin;
        while (valueEnd > valueBegin && PAsciiIsSpace(static_cast<unsigned char>(valueEnd[-1])))
          --valueEnd;
        DecodeLine(*keyBegin, std::string_view(valueBegin, static_cast<size_t>(valueEnd - valueBegin)), current);
      }
    }

    p = lineEnd;
    // A CR then an LF make one line end; "\n\r" makes two, with an empty line between them.
    if (p < end && *p == '\r')
      ++p;
    if (p < end && *p == '\n')
      ++p;
  }
  // Never false: a malformed line cannot fail the decode.
  return true;
}

void SDPSessionDescription::DecodeLine(char key, std::string_view value, SDPMediaDescription *& current)
{
  if (key == 'm') {
    // The section starts from the default address as read so far. After this point a c= line is
    // read as media level, not session level.
    SDPMediaDescription * media = new SDPMediaDescription(defaultConnectAddress, SDPMediaDescription::Unknown);
    if (media->Decode(value)) {
      mediaDescriptions.Append(media);
      current = media;
      PTRACE(3, "SDP\tAdding media session with " << media->GetSDPMediaFormats().GetSize() << " formats");
    }
    else {
      // Clearing current sends the following a= and c= lines to the session level until the next
      // m= line.
      delete media;
      current = nullptr;
    }
    return;
  }

  if (current != nullptr) {
    SetMediaLevelLine(*current, key, value);
    return;
  }

  switch (key) {
    case 'v':
      protocolVersion = static_cast<int>(ToString(value).AsInteger());
      break;
    case 'o':
      ParseOwner(value);
      break;
    case 's':
      sessionName = ToString(value);
      break;
    case 'c':
      // A value that is not an IPv4 connection address leaves the default address empty, since
      // ParseConnectAddress returns an empty address for it.
      defaultConnectAddress = ParseConnectAddress(value);
      break;
    case 'b': {
      // "AS:64" gives modifier "AS" and value 64. A b= value without a colon is ignored.
      const size_t colon = value.find(':');
      if (colon != std::string_view::npos) {
        bandwidthModifier = ToString(value.substr(0, colon));
        bandwidthValue = static_cast<int>(ToString(value.substr(colon + 1)).AsInteger());
      }
      break;
    }
    case 'a':
      SetSessionAttribute(value);
      break;
    // Known session keys that are not kept.
    case 'e': case 'i': case 'k': case 'p': case 'r': case 't': case 'u': case 'z':
      break;
    default:
      PTRACE(1, "SDP\tUnknown session information key " << key);
  }
}

void SDPSessionDescription::SetSessionAttribute(std::string_view value)
{
  // Direction words are checked first, so "a=sendonly" sets the session direction instead of
  // becoming an attribute.
  const SDPMediaDescription::Direction word = DirectionWord(value);
  if (word != SDPMediaDescription::Undefined) {
    direction = word;
    return;
  }
  // Split at the first colon: "rtcp:9 IN IP4 x" gives key "rtcp". Any flag attribute other than a
  // direction word is traced and dropped.
  const size_t colon = value.find(':');
  if (colon != std::string_view::npos)
    attributes.SetAt(ToString(value.substr(0, colon)), ToString(value.substr(colon + 1)));
  else
    PTRACE(1, "SDP\tMalformed session attribute " << value);
}

void SDPSessionDescription::SetMediaLevelLine(SDPMediaDescription & media, char key, std::string_view value)
{
  switch (key) {
    case 'a':
      media.SetAttribute(value);
      break;
    case 'c': {
      // The port comes from the m= line and only the IP from the c= line: the section keeps its
      // port and moves to the new IP.
      PIPSocket::Address ip;
      WORD port = 0;
      GetSDPAddressIpAndPort(media.GetTransportAddress(), ip, port);
      PIPSocket::Address connectIp;
      WORD ignored = 0;
      GetSDPAddressIpAndPort(ParseConnectAddress(value), connectIp, ignored);
      media.SetTransportAddress(MakeSDPAddress(connectIp, port));
      break;
    }
    case 'b': case 'i': case 'k':
      break;
    default:
      PTRACE(1, "SDP\tUnknown mediainformation key " << key);
  }
}

void SDPSessionDescription::ParseOwner(std::string_view value)
{
  const PINDEX count = FieldCount(value);
  // FieldCount counts single spaces, so a double space gives seven fields and the whole line is
  // rejected.
  if (count != 6) {
    PTRACE(1, "SDP\tOrigin has " << count << " elements");
    return;
  }
  Fields fields(value);
  ownerUsername = ToString(fields.Next());
  ownerSessionId = UnsignedOf(fields.Next());
  ownerVersion = UnsignedOf(fields.Next());
  // The three fields left are the address.
  defaultConnectAddress = ParseConnectAddress(fields.Rest());
  ownerAddress = defaultConnectAddress;
}

void SDPSessionDescription::AnswerInOfferOrder(const SDPSessionDescription & offer)
{
  // Every section of this answer starts out unplaced. The ones still left after matching are kept
  // at the end.
  std::vector<SDPMediaDescription *> unplaced;
  for (SDPMediaDescription & media : mediaDescriptions)
    unplaced.push_back(&media);

  std::vector<SDPMediaDescription *> ordered;
  // Only the first usable offered section of a type can be answered. An unusable one (port 0, for
  // example) does not use up its type. Example: an offer of audio on port 0, audio, video refuses
  // the first audio, answers the second with this answer's first audio section that has formats,
  // and answers video if there is one.
  bool typeAnswered[SDPMediaDescription::NumMediaTypes] = {};
  for (const SDPMediaDescription & offered : offer.mediaDescriptions) {
    SDPMediaDescription * answer = nullptr;
    bool & answeredType = typeAnswered[offered.GetMediaType()];
    if (!answeredType && offered.IsUsable()) {
      answeredType = true;
      const auto match = std::find_if(unplaced.begin(), unplaced.end(), [&](const SDPMediaDescription * media) {
        return media->GetMediaType() == offered.GetMediaType() && media->HasFormats();
      });
      if (match != unplaced.end()) {
        answer = *match;
        unplaced.erase(match);
      }
    }
    // A usable offered section with no match is refused too. CreateRefusal allocates a new
    // section, and the list below takes ownership of it.
    ordered.push_back(answer != nullptr ? answer : offered.CreateRefusal(defaultConnectAddress));
  }
  ordered.insert(ordered.end(), unplaced.begin(), unplaced.end());

  // Every section of the list is among the ordered ones, so storing them
  // over the old entries (which deletes nothing) leaves each owned once.
  auto next = ordered.begin();
  // ordered holds one entry per offered section plus the leftovers, and so every original section,
  // so it is never shorter than the list and next never runs past its end here.
  for (PListElement * element = mediaDescriptions.GetHeadElement(); element != nullptr; element = element->next)
    mediaDescriptions.SetElementObject(element, *next++);
  for (; next != ordered.end(); ++next)
    mediaDescriptions.Append(*next);
}

// Usable or not, and with formats or not.
SDPMediaDescription * SDPSessionDescription::GetMediaDescription(SDPMediaDescription::MediaType type) const
{
  for (SDPMediaDescription & media : mediaDescriptions) {
    if (media.GetMediaType() == type)
      return &media;
  }
  return nullptr;
}

SDPMediaDescription * SDPSessionDescription::GetUsableMediaDescription(SDPMediaDescription::MediaType type) const
{
  for (SDPMediaDescription & media : mediaDescriptions) {
    if (media.GetMediaType() == type && media.IsUsable())
      return &media;
  }
  return nullptr;
}

SDPMediaDescription::Direction SDPSessionDescription::GetDirection(unsigned sessionID) const
{
  const SDPMediaDescription * media = nullptr;
  // Session 1 is audio and 2 is video. Any other id takes the session direction.
  if (sessionID == 1 || sessionID == 2) {
    const SDPMediaDescription::MediaType type = sessionID == 1 ? SDPMediaDescription::Audio
                                                               : SDPMediaDescription::Video;
    media = GetUsableMediaDescription(type);
    if (media == nullptr)
      media = GetMediaDescription(type);
  }
  // A section with no direction of its own falls back to the session's.
  if (media != nullptr && media->GetDirection() != SDPMediaDescription::Undefined)
    return media->GetDirection();
  return direction;
}

bool SDPSessionDescription::IsSameVersion(const SDPSessionDescription & other) const
{
  // Only the o= id and version are compared; username and address play no part.
  return ownerSessionId == other.ownerSessionId && ownerVersion == other.ownerVersion;
}
