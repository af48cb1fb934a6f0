// One SIP request or response: start-line parts, headers, body or SDP
// description, and the transport it belongs to. Built for the SIP layer's
// requests and responses, written as text to a transport, and read back from
// the bytes of a received message.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "tel/sip/pdu/SIPMIMEInfo.h"
#include "tel/sip/pdu/SIPURL.h"
#include "tel/sip/pdu/sdp/SDPSessionDescription.h"

class SIPConnection;
class SIPEndPoint;
class TelTransport;

class SIP_PDU : public PSafeObject
{
  PCLASSINFO(SIP_PDU, PSafeObject)

  public:
    enum Methods
    {
      Method_INVITE,
      Method_ACK,
      Method_OPTIONS,
      Method_BYE,
      Method_CANCEL,
      Method_REGISTER,
      Method_SUBSCRIBE,
      Method_NOTIFY,
      Method_REFER,
      Method_MESSAGE,
      Method_INFO,
      Method_PING,
      NumMethods   // marks a response
    };

    enum { MaxSize = 65535 };

    // The empty message a reader fills.
    SIP_PDU();
    // A request from explicit parts (see Construct).
    SIP_PDU(Methods method, const SIPURL & dest, const PString & to, const PString & from,
            const PString & callID, unsigned cseq, const TelTransportAddress & via);
    // A request of the connection's dialog.
    SIP_PDU(Methods method, SIPConnection & connection, TelTransport & transport);
    // The response to a request. For 302 the extra text is the new Contact;
    // otherwise it is the reason phrase when given.
    SIP_PDU(const SIP_PDU & request, int code, const char * contact = nullptr, const char * extra = nullptr);
    // Shares the header table; the SDP description is copied.
    SIP_PDU(const SIP_PDU & other);
    SIP_PDU & operator=(const SIP_PDU & other) { Assign(other); return *this; }
    void Assign(const SIP_PDU & other);
    ~SIP_PDU() override;

    // Short form: "CSeq URI" or "CSeq <code>".
    void PrintOn(std::ostream & strm) const override;

    // To, From and Call-ID as given, CSeq, Max-Forwards 70, a Via with a new
    // branch and rport, and Allow.
    void Construct(Methods method, const SIPURL & dest, const PString & to, const PString & from,
                   const PString & callID, unsigned cseq, const TelTransportAddress & via);
    void Construct(Methods method, SIPConnection & connection, TelTransport & transport);

    // Applies the route set: a strict first router becomes the request URI.
    // False for an empty set.
    bool SetRoute(const PStringList & routeSet);
    bool SetRoute(const SIPConnection & connection);

    // Where a request of the connection goes: the first loose route, the
    // outbound proxy, or the request URI.
    TelTransportAddress GetSendAddress(const SIPConnection & connection) const;

    // Sets Content-Length (and the SDP body) and gives the whole message text.
    PString Build();
    // Writes the message in one write, from the local address when it is a
    // usable IPv4 address. True when it was written.
    bool Write(TelTransport & transport, const TelTransportAddress & localAddress);
    // The same, sent to the destination without making it the transport's
    // remote party.
    bool WriteTo(TelTransport & transport, const TelTransportAddress & localAddress,
                 const TelTransportAddress & destination);

    // Reads one message from the transport and parses it.
    bool Read(TelTransport & transport);
    // Parses the bytes of one message; the transport only names the source in
    // traces. False (with a level 5 trace) when they are no usable SIP
    // message. A request refused after its start line was read is read on
    // as far as it goes, for its answer (see GetRefusalCode).
    bool Parse(const char * data, PINDEX length, const TelTransport * transport = nullptr);
    // The answer owed to a request the last Parse refused: 505 for a
    // version other than 2.0, 400 for anything else; 0 when none is owed.
    int GetRefusalCode() const { return refusalCode; }

    // Marks the top Via of a received request with its sender ("rport",
    // "received"). Names in the Via are never looked up.
    void AdjustVia(TelTransport & transport);
    void AdjustVia(const TelTransportAddress & sender);
    // Where the response to this message goes, from the top Via.
    TelTransportAddress GetViaAddress(const SIPEndPoint & endpoint) const;

    // The client transaction a message belongs to: top Via branch and CSeq
    // method; responses to CANCEL belong to the INVITE of their branch.
    PString GetTransactionKey() const;

    // The method's name; empty for a response or any other number.
    static const char * GetMethodName(int method);
    static const char * GetReasonPhrase(int code);
    // The message text with the values of the credential headers masked.
    static PString MaskCredentials(const PString & text);

    Methods GetMethod() const { return method; }
    int GetStatusCode() const { return statusCode; }
    void SetStatusCode(int code) { statusCode = code; }
    const SIPURL & GetURI() const { return uri; }
    void SetURI(const SIPURL & newURI) { uri = newURI; }
    unsigned GetVersionMajor() const { return versionMajor; }
    unsigned GetVersionMinor() const { return versionMinor; }
    const PString & GetInfo() const { return reasonPhrase; }
    void SetInfo(const PString & text) { reasonPhrase = text; }
    const PString & GetStartLine() const { return startLine; }
    SIPMIMEInfo & GetMIME() { return mime; }
    const SIPMIMEInfo & GetMIME() const { return mime; }
    const PString & GetEntityBody() const { return entityBody; }
    void SetEntityBody(const PString & body) { entityBody = body; }
    SDPSessionDescription * GetSDP() const { return sdp; }
    // Takes ownership.
    void SetSDP(SDPSessionDescription * description);
    const TelTransportAddress & GetInterfaceAddress() const { return interfaceAddress; }
    void SetInterfaceAddress(const TelTransportAddress & address) { interfaceAddress = address; }
    TelTransport * GetTransport() const { return transport; }
    void SetTransport(TelTransport * channel) { transport = channel; }

  private:
    bool WriteText(TelTransport & transport, const TelTransportAddress & localAddress,
                   const TelTransportAddress * destination);
    void CopyFrom(const SIP_PDU & other);
    bool ParseStartLine(const PString & line, const TelTransport * source);
    // Lines whose characters fail the check are skipped when asked to.
    void ReadHeaderBlock(const char * begin, const char * end, bool checkLines);
    bool Refuse(int code);
    // False (refused) for a body that its length cuts inside a character.
    bool ParseBody(const char * begin, const char * end, const TelTransport * source);

    PString startLine;
    Methods method;
    int statusCode;
    SIPURL uri;
    unsigned versionMajor;
    unsigned versionMinor;
    PString reasonPhrase;
    SIPMIMEInfo mime;
    PString entityBody;
    SDPSessionDescription * sdp;
    TelTransportAddress interfaceAddress;
    TelTransport * transport;   // not owned
    int refusalCode;
};
