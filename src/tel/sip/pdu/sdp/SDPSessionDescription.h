// An SDP body: the session level and its media sections, encoded by PrintOn
// and read by Decode.
#pragma once

#include "tel/sip/pdu/sdp/SDPMediaDescription.h"

class SDPSessionDescription : public PObject
{
  PCLASSINFO(SDPSessionDescription, PObject)

  public:
    // Owner and default connection address are the given one.
    explicit SDPSessionDescription(const TelTransportAddress & address = TelTransportAddress());
    // Copies share the media sections and attributes with the original.
    SDPSessionDescription(const SDPSessionDescription & other) = default;
    SDPSessionDescription & operator=(const SDPSessionDescription &) = default;

    void PrintOn(std::ostream & strm) const override;
    PString Encode() const;

    // Reads the text line by line; unknown and malformed lines are traced
    // and skipped. Always true.
    bool Decode(const PString & text);
    // Reads an o= value (exactly six fields).
    void ParseOwner(std::string_view value);

    // The first section of that type, or null.
    SDPMediaDescription * GetMediaDescription(SDPMediaDescription::MediaType type) const;
    // The first section of that type that this side can take (the one an
    // answer takes up), or null.
    SDPMediaDescription * GetUsableMediaDescription(SDPMediaDescription::MediaType type) const;
    // Of the usable (else the first) audio (1) or video (2) section, else
    // the session's.
    SDPMediaDescription::Direction GetDirection(unsigned sessionID) const;
    bool IsSameVersion(const SDPSessionDescription & other) const;

    const SDPMediaDescriptionList & GetMediaDescriptions() const { return mediaDescriptions; }
    // Takes ownership.
    void AddMediaDescription(SDPMediaDescription * description) { mediaDescriptions.Append(description); }

    // Puts this answer in the order of the offer, one section for each
    // offered m= line (RFC 3264): the first usable offered section of a
    // media type gets this answer's first section of that type that has
    // formats; every other offered section is refused (port 0, its formats
    // as offered).
    // Sections of this answer that answer no offered one follow at the end.
    void AnswerInOfferOrder(const SDPSessionDescription & offer);

    SDPMediaDescription::Direction GetSessionDirection() const { return direction; }
    void SetDirection(SDPMediaDescription::Direction value) { direction = value; }
    const PStringToString & GetAttributes() const { return attributes; }
    int GetProtocolVersion() const { return protocolVersion; }
    const PString & GetSessionName() const { return sessionName; }
    void SetSessionName(const PString & name) { sessionName = name; }
    const PString & GetOwnerUsername() const { return ownerUsername; }
    DWORD GetOwnerSessionId() const { return ownerSessionId; }
    DWORD GetOwnerVersion() const { return ownerVersion; }
    void SetOwnerVersion(DWORD version) { ownerVersion = version; }
    const TelTransportAddress & GetOwnerAddress() const { return ownerAddress; }
    void SetOwnerAddress(const TelTransportAddress & address) { ownerAddress = address; }
    const TelTransportAddress & GetDefaultConnectAddress() const { return defaultConnectAddress; }
    void SetDefaultConnectAddress(const TelTransportAddress & address) { defaultConnectAddress = address; }
    const PString & GetBandwidthModifier() const { return bandwidthModifier; }
    int GetBandwidthValue() const { return bandwidthValue; }
    void SetBandwidth(const PString & modifier, int value) { bandwidthModifier = modifier; bandwidthValue = value; }

  private:
    void DecodeLine(char key, std::string_view value, SDPMediaDescription *& current);
    void SetSessionAttribute(std::string_view value);
    void SetMediaLevelLine(SDPMediaDescription & media, char key, std::string_view value);

    SDPMediaDescriptionList mediaDescriptions;
    SDPMediaDescription::Direction direction;
    PStringToString attributes;
    int protocolVersion;
    PString sessionName;
    PString ownerUsername;
    DWORD ownerSessionId;
    DWORD ownerVersion;
    TelTransportAddress ownerAddress;
    TelTransportAddress defaultConnectAddress;
    PString bandwidthModifier;
    int bandwidthValue;
};
