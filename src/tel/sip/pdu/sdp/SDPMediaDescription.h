// The media level of SDP: one m= section (SDPMediaDescription) with its
// payload formats (SDPMediaFormat), their translation to and from the
// system's media formats, and the connection-address helpers that the
// session level shares.
#pragma once

#include "pbase/core/collections/strdict.h"
#include "pbase/core/string/objlist.h"
#include "tel/MediaFormat.h"
#include "tel/rtp/RTP_DataFrame.h"
#include "tel/transports/TransportAddress.h"

#include <bitset>
#include <iosfwd>
#include <string_view>

class SDPMediaFormat : public PObject
{
  PCLASSINFO(SDPMediaFormat, PObject)

  public:
    // A telephone-event format starts with the events 0-15.
    explicit SDPMediaFormat(int payloadType, const char * encodingName = "", unsigned clockRate = 8000,
                            const char * parameters = "");
    // A telephone-event format with the events of the text ("0-15").
    SDPMediaFormat(const PString & events, int payloadType);

    // "a=rtpmap:" and, when there is any, "a=fmtp:" line.
    void PrintOn(std::ostream & strm) const override;

    int GetPayloadType() const { return payloadType; }
    unsigned GetClockRate() const { return clockRate; }
    void SetClockRate(unsigned rate) { clockRate = rate; }
    const PString & GetEncodingName() const { return encodingName; }
    void SetEncodingName(const PString & name) { encodingName = name; }
    const PString & GetParameters() const { return parameters; }
    void SetParameters(const PString & text) { parameters = text; }

    bool IsTelephoneEvent() const;

    // Telephone events: the set refilled from the text; else the fmtp text.
    void SetFMTP(const PString & text);
    PString GetFMTP() const;

    // Events 0-255 only: larger numbers are dropped and ranges cut to fit.
    void AddNTEString(const PString & text);
    void AddNTEToken(const PString & token);
    // Ascending, runs as "first-last", joined by ",".
    PString GetNTEString() const;

    // The registered media format this stands for, or the empty format.
    TelMediaFormat GetMediaFormat() const;

    enum { MaxEvent = 255 };

  private:
    int payloadType;
    unsigned clockRate;
    PString encodingName;
    PString parameters;
    PString fmtp;
    // One bit an event: a set of nodes would cost an allocation each.
    std::bitset<MaxEvent + 1> events;
};

typedef PList<SDPMediaFormat> SDPMediaFormatList;


class SDPMediaDescription : public PObject
{
  PCLASSINFO(SDPMediaDescription, PObject)

  public:
    enum MediaType { Audio, Video, Application, Image, Unknown, NumMediaTypes };
    enum Direction { RecvOnly, SendOnly, SendRecv, Inactive, Undefined };
    enum SetupDirection { SetupActive, SetupPassive, SetupBoth, SetupReuse, SetupNone };

    SDPMediaDescription(const TelTransportAddress & address, MediaType mediaType);

    // Reads an m= value; false for a line that cannot be used.
    bool Decode(std::string_view value);
    // Reads a media-level a= value.
    void SetAttribute(std::string_view text);

    // The section with its own c= line; nothing without formats.
    void PrintOn(std::ostream & strm) const override;
    // The section with a c= line only when its IP differs from the common one.
    void PrintOn(const TelTransportAddress & commonAddress, std::ostream & strm) const;

    // Whether the m= line has formats to name: those it was read with, else
    // those of the format list. A section without writes nothing.
    bool HasFormats() const { return !readFormats.IsEmpty() || !formats.IsEmpty(); }
    // The formats the m= line names, joined by blanks: as they were read
    // (known to this side or not), else the format list's payload types
    // (encoding names for transports other than RTP/AVP).
    PString GetFormatText() const;

    // Whether this side can take the line (RFC 3264 8.2): it has a port
    // (0 declines the stream) and the transport this side speaks for its
    // media, RTP/AVP for audio and video, udptl for image (fax).
    bool IsUsable() const;

    // This section refused in an answer (RFC 3264): the same media name,
    // transport and formats on port 0 of the address's IP, and nothing
    // else.
    SDPMediaDescription * CreateRefusal(const TelTransportAddress & address) const;

    // The registered formats of the remote side for one RTP session, in the
    // remote order of preference.
    TelMediaFormatList GetMediaFormats(unsigned sessionID) const;
    // Entries (local payload type -> SDP payload type) where they differ.
    void AddRTPTranslation(unsigned sessionID, RTP_DataFrame::PayloadMapType & map) const;

    // Takes ownership.
    void AddMediaFormat(SDPMediaFormat * format);
    void AddTelMediaFormat(const TelMediaFormat & format, const RTP_DataFrame::PayloadMapType & map);
    void AddTelMediaFormats(const TelMediaFormatList & formats, unsigned sessionID,
                            const RTP_DataFrame::PayloadMapType & map);

    MediaType GetMediaType() const { return mediaType; }
    unsigned GetPortCount() const { return portCount; }
    const PCaselessString & GetMediaName() const { return mediaName; }
    const PCaselessString & GetTransport() const { return transport; }
    const TelTransportAddress & GetTransportAddress() const { return transportAddress; }
    void SetTransportAddress(const TelTransportAddress & address) { transportAddress = address; }
    Direction GetDirection() const { return direction; }
    void SetDirection(Direction value) { direction = value; }
    unsigned GetPacketTime() const { return packetTime; }
    void SetPacketTime(unsigned milliseconds) { packetTime = milliseconds; }
    SetupDirection GetSetupDirection() const { return setupDirection; }
    void SetSetupDirection(SetupDirection value) { setupDirection = value; }
    const TelTransportAddress & GetSetupAddress() const { return setupAddress; }
    void SetSetupAddress(const TelTransportAddress & address) { setupAddress = address; }
    const SDPMediaFormatList & GetSDPMediaFormats() const { return formats; }
    const PStringToString & GetAttributes() const { return attributes; }

  private:
    void PrintSection(const PString & connectText, std::ostream & strm) const;
    SDPMediaFormat * FindFormat(int payloadType) const;
    // An rtpmap (else fmtp) value of the whole attribute text.
    void SetFormatAttribute(bool rtpmap, std::string_view value, std::string_view text);

    MediaType mediaType;
    unsigned portCount;
    PCaselessString mediaName;
    PCaselessString transport;
    TelTransportAddress transportAddress;
    Direction direction;
    SetupDirection setupDirection;
    TelTransportAddress setupAddress;
    SDPMediaFormatList formats;
    // The formats of a read m= line, joined by blanks, kept whole so that
    // the line is written back as it came; empty for a section built here
    // or given a format since.
    PString readFormats;
    unsigned packetTime;
    PStringToString attributes;
};

typedef PList<SDPMediaDescription> SDPMediaDescriptionList;

// "Audio", "Video", ... or "MediaTypes<n>".
void PrintMediaType(std::ostream & strm, int mediaType);

// "IN IP4 address" (exactly three fields): "udp$address", or empty when the
// text is not an IPv4 connection address. Host names are not looked up.
TelTransportAddress ParseConnectAddress(std::string_view text);

// "IN IP4 " and the address's IPv4 literal, "IN IP4 0.0.0.0" for none.
PString GetConnectAddressString(const TelTransportAddress & address);

// The IPv4 literal and port of "prefix$a.b.c.d[:port]" (port 0 without one).
// Never looks a name up: false for anything but a literal.
bool GetSDPAddressIpAndPort(const TelTransportAddress & address, PIPSocket::Address & ip, WORD & port);

// "udp$ip:port".
TelTransportAddress MakeSDPAddress(const PIPSocket::Address & ip, WORD port);
