/*
 * Builds SIP requests and responses and sends them as text over a transport, and holds the method
 * and reason-phrase tables. A request is made by Construct, from explicit parts or from a
 * connection's dialog, and SetRoute then applies the route set; a response copies the dialog
 * headers of its request. Build turns the parts into the message text, setting the SDP body and
 * the Content-Length, and WriteText sends that text in a single write while holding the channel's
 * lock. Throughout, a method of NumMethods marks a response. The SDP description is owned by the
 * PDU, and copying, assignment, SetSDP and the destructor each leave it with one owner.
 */
#include "tel/sip/pdu/SIP_PDU.h"

#include "pbase/core/guid.h"
#include "pbase/core/trace.h"
#include "tel/sip/SIPConnection.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Transport.h"

#include <sstream>

namespace {

// The entries are indexed by the Methods values, so their order must follow the enum.
const char * const MethodNames[SIP_PDU::NumMethods] = {
  "INVITE", "ACK", "OPTIONS", "BYE", "CANCEL", "REGISTER",
  "SUBSCRIBE", "NOTIFY", "REFER", "MESSAGE", "INFO", "PING"
};

// The {0, nullptr} entry ends the search in GetReasonPhrase; a code that is not listed gives
// "UNKNOWN".
const struct
{
  int code;
  const char * phrase;
} ReasonPhrases[] = {
  {100, "Trying"}, {180, "Ringing"}, {181, "Call Forwarded"}, {182, "Queued"}, {183, "Progress"},
  {200, "OK"}, {202, "Accepted"},
  {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Moved Temporarily"}, {305, "Use Proxy"},
  {380, "Alternative Service"},
  {400, "BadRequest"}, {401, "Unauthorised"}, {402, "Payment Required"}, {403, "Forbidden"},
  {404, "Not Found"}, {405, "Method Not Allowed"}, {406, "Not Acceptable"},
  {407, "Proxy Authentication Required"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
  {411, "Length Required"}, {413, "Request Entity Too Large"}, {414, "Request URI Too Long"},
  {415, "Unsupported Media Type"}, {416, "Unsupported URI Scheme"}, {420, "Bad Extension"},
  {421, "Extension Required"}, {423, "Interval Too Brief"}, {480, "Temporarily Unavailable"},
  {481, "Call Leg/Transaction Does Not Exist"}, {482, "Loop Detected"}, {483, "Too Many Hops"},
  {484, "Address Incomplete"}, {485, "Ambiguous"}, {486, "Busy Here"}, {487, "Request Terminated"},
  {488, "Not Acceptable Here"}, {489, "Bad Event"}, {491, "Request Pending"}, {493, "Undecipherable"},
  {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
  {503, "Service Unavailable"}, {504, "Server Time-out"}, {505, "SIP Version Not Supported"},
  {513, "Message Too Large"}, {600, "Busy Everywhere"}, {603, "Decline"},
  {604, "Does Not Exist Anywhere"}, {606, "Not Acceptable"},
  {0, nullptr}
};

// Every method but REGISTER and SUBSCRIBE, which this system never serves.
PString AllowedMethods()
{
  // Result: "INVITE,ACK,OPTIONS,BYE,CANCEL,NOTIFY,REFER,MESSAGE,INFO,PING".
  PString allow;
  for (int i = 0; i < SIP_PDU::NumMethods; ++i) {
    if (i == SIP_PDU::Method_REGISTER || i == SIP_PDU::Method_SUBSCRIBE)
      continue;
    if (!allow.IsEmpty())
      allow += ',';
    allow += MethodNames[i];
  }
  return allow;
}

PString FirstLine(const PString & value)
{
  // The header reader stores a repeated header with its values joined by '\n'. Without a '\n',
  // Find gives PMaxIndex and Left keeps the whole value.
  return value.Left(value.Find('\n'));
}

bool IsCredentialHeader(const char * line, const char * end)
{
  static const char * const names[] = {"Authorization", "Proxy-Authorization"};
  for (const char * name : names) {
    const PINDEX length = static_cast<PINDEX>(strlen(name));
    // The length test keeps line[length] inside the line. The name must be followed directly by
    // ':', and it is compared without regard to case.
    if (end - line > length && line[length] == ':' && PCaselessString(PString(line, length)) == name)
      return true;
  }
  return false;
}

} // namespace

// ------------------------------------------------------------ construction

SIP_PDU::SIP_PDU()
  : method(NumMethods)
  , statusCode(0)
  , versionMajor(2)
  , versionMinor(0)
  , sdp(nullptr)
  , transport(nullptr)
  , refusalCode(0)
{
  // PrintOn shows an empty PDU as uninitialised, since it has neither a method nor a status code.
  PTRACE(3, "SIP\tPDU Created: " << *this);
}

SIP_PDU::SIP_PDU(Methods meth, const SIPURL & dest, const PString & to, const PString & from,
                 const PString & callID, unsigned cseq, const TelTransportAddress & via)
  : SIP_PDU()
{
  // The delegated constructor sets every field first; Construct then overwrites the request parts.
  Construct(meth, dest, to, from, callID, cseq, via);
}

SIP_PDU::SIP_PDU(Methods meth, SIPConnection & connection, TelTransport & channel)
  : SIP_PDU()
{
  Construct(meth, connection, channel);
}

SIP_PDU::SIP_PDU(const SIP_PDU & request, int code, const char * contact, const char * extra)
  : method(NumMethods)
  , statusCode(code)
  // 2.0, the only version spoken here, also when refusing another one.
  , versionMajor(2)
  , versionMinor(0)
  , sdp(nullptr)
  , interfaceAddress(request.interfaceAddress)
  , transport(request.transport)
  , refusalCode(0)
{
  // A request refused for repeating one of these is answered with the
  // first of its values, which its sender matches.
  const SIPMIMEInfo & requestMIME = request.GetMIME();
  mime.SetTo(FirstLine(requestMIME.GetTo()));
  mime.SetFrom(FirstLine(requestMIME.GetFrom()));
  mime.SetCallID(FirstLine(requestMIME.GetCallID()));
  mime.SetCSeq(FirstLine(requestMIME.GetCSeq()));
  // Via and Record-Route are copied whole, all values, and are not cut to their first line.
  mime.SetViaLines(requestMIME.GetVia());
  mime.SetRecordRoute(requestMIME.GetRecordRoute());
  mime.SetAllow(AllowedMethods());

  // For a 302 the extra text is parsed as the Contact URL and then cleared, so the reason phrase
  // comes from the table and the contact argument is not used.
  if (code == 302 && extra != nullptr) {
    mime.SetContact(SIPURL(extra));
    extra = nullptr;
  }
  else if (contact != nullptr)
    mime.SetContact(PString(contact));

  // Code 486 with no extra text gives "Busy Here".
  reasonPhrase = extra != nullptr ? PString(extra) : PString(GetReasonPhrase(code));
  PTRACE(3, "SIP\tPDU Created: " << *this);
}

SIP_PDU::SIP_PDU(const SIP_PDU & other)
  : PSafeObject(other)
  , method(NumMethods)
  , statusCode(0)
  , versionMajor(2)
  , versionMinor(0)
  , sdp(nullptr)
  , transport(nullptr)
  , refusalCode(0)
{
  // sdp is still null at this point, so CopyFrom's new description leaks nothing.
  CopyFrom(other);
  PTRACE(3, "SIP\tPDU Created: " << *this);
}

void SIP_PDU::Assign(const SIP_PDU & other)
{
  if (this == &other)
    return;
  // The self-check keeps this from deleting the description it is about to copy. CopyFrom
  // allocates only when the other PDU has a description, so otherwise sdp stays null.
  delete sdp;
  sdp = nullptr;
  CopyFrom(other);
}

void SIP_PDU::CopyFrom(const SIP_PDU & other)
{
  method = other.method;
  statusCode = other.statusCode;
  uri = other.uri;
  versionMajor = other.versionMajor;
  versionMinor = other.versionMinor;
  reasonPhrase = other.reasonPhrase;
  mime = other.mime;
  entityBody = other.entityBody;
  if (other.sdp != nullptr)
    sdp = new SDPSessionDescription(*other.sdp);
  interfaceAddress = other.interfaceAddress;
  // The transport pointer is shared, not owned.
  transport = other.transport;
}

SIP_PDU::~SIP_PDU()
{
  PTRACE(3, "SIP\tPDU Destroyed: " << *this);
  delete sdp;
}

void SIP_PDU::SetSDP(SDPSessionDescription * description)
{
  // Passing the current pointer again keeps it rather than deleting it.
  if (description != sdp)
    delete sdp;
  sdp = description;
}

void SIP_PDU::Construct(Methods meth, const SIPURL & dest, const PString & to, const PString & from,
                        const PString & callID, unsigned cseq, const TelTransportAddress & via)
{
  method = meth;
  statusCode = 0;
  versionMajor = 2;
  versionMinor = 0;
  // This drops any description left from earlier use of the PDU.
  SetSDP(nullptr);

  uri = dest;
  // The tag parameter and the query are stripped.
  uri.AdjustForRequestURI();

  mime.SetTo(to);
  mime.SetFrom(from);
  mime.SetCallID(callID);
  // A cseq of 5 for INVITE gives "5 INVITE".
  mime.SetCSeq(PString(cseq) + " " + MethodNames[meth]);
  mime.SetMaxForwards(70);

  PString sentBy = via.Mid(via.Find('$') + 1);
  PIPSocket::Address ip;
  WORD port = 0;
  if (via.GetIpAndPort(ip, port))
    sentBy = ip.AsString() + ":" + PString(static_cast<unsigned>(port));
  PString viaText(PString::Printf, "SIP/%u.%u/", versionMajor, versionMinor);
  viaText += via.Left(via.Find('$')).ToUpper() + " " + sentBy;
  // Every call makes a new branch. The empty rport asks the receiver to fill in the source port,
  // as AdjustVia does.
  viaText += ";branch=z9hG4bK" + PGloballyUniqueID().AsString() + ";rport";
  mime.SetVia(viaText);

  mime.SetAllow(AllowedMethods());
}

void SIP_PDU::Construct(Methods meth, SIPConnection & connection, TelTransport & channel)
{
  SIPEndPoint & endpoint = connection.GetEndPoint();
  bool useInterface;
  // ACK, OPTIONS, BYE, NOTIFY, REFER and INFO use the channel's local address; every other method
  // uses its local write address. The choice sets interfaceAddress and the contact.
  switch (meth) {
    case Method_ACK: case Method_OPTIONS: case Method_BYE: case Method_NOTIFY: case Method_REFER:
    case Method_INFO:
      useInterface = true;
      break;
    default:
      useInterface = false;
  }
  interfaceAddress = useInterface ? channel.GetLocalAddress() : channel.GetLocalWriteAddress();
  const SIPURL contact = endpoint.GetLocalURL(channel, useInterface, connection.GetLocalPartyName());

  // The Via is taken from the contact's host address, so the Via and the Contact name the same
  // host.
  Construct(meth, connection.GetTargetAddress(), connection.GetRemotePartyAddress(),
            connection.GetLocalPartyAddress(), connection.GetToken(), connection.GetNextCSeq(),
            contact.GetHostAddress());
  mime.SetContact(contact);
  // This must follow Construct: a strict first route replaces the request URI that Construct set.
  // An empty route set changes nothing.
  SetRoute(connection);
}

// ------------------------------------------------------------ routes

bool SIP_PDU::SetRoute(const PStringList & routeSet)
{
  if (routeSet.IsEmpty())
    return false;

  const SIPURL firstRoute(routeSet[0]);
  // With the "lr" parameter, routing is loose: the Route header holds the whole set and the URI
  // stays the target.
  if (firstRoute.GetParamVars().Contains("lr")) {
    mime.SetRoute(routeSet);
    return true;
  }

  // A strict router: it becomes the target, the target the last route.
  PStringList route;
  // With routes [A, B], strict router A and target T, the URI becomes A and the Route header
  // becomes [B, T].
  for (PINDEX i = 1; i < routeSet.GetSize(); ++i)
    route += routeSet[i];
  route += uri.AsString();
  uri = firstRoute;
  uri.AdjustForRequestURI();
  mime.SetRoute(route);
  return true;
}

bool SIP_PDU::SetRoute(const SIPConnection & connection)
{
  return SetRoute(connection.GetRouteSet());
}

TelTransportAddress SIP_PDU::GetSendAddress(const SIPConnection & connection) const
{
  const PStringList & routeSet = connection.GetRouteSet();
  if (!routeSet.IsEmpty()) {
    const SIPURL firstRoute(routeSet[0]);
    // A strict first route is not used here; the proxy or the request URI decides instead.
    if (firstRoute.GetParamVars().Contains("lr"))
      return firstRoute.GetHostAddress();
  }
  const SIPURL proxy = connection.GetEndPoint().GetProxy();
  // An empty proxy text means no outbound proxy is set.
  return proxy.AsString().IsEmpty() ? uri.GetHostAddress() : proxy.GetHostAddress();
}

// ------------------------------------------------------------ writing

PString SIP_PDU::Build()
{
  // The SDP is encoded again on each Build and replaces any body that was set before.
  if (sdp != nullptr) {
    entityBody = sdp->Encode();
    mime.SetContentType("application/sdp");
  }
  // This is set after the body so that the length counts the encoded SDP.
  mime.SetContentLength(entityBody.GetLength());

  std::ostringstream strm;
  // A response line reads like "SIP/2.0 200 OK".
  if (method != NumMethods)
    strm << MethodNames[method] << ' ' << uri.AsString() << " SIP/" << versionMajor << '.' << versionMinor;
  else
    strm << "SIP/" << versionMajor << '.' << versionMinor << ' ' << statusCode << ' ' << reasonPhrase;
  strm << "\r\n";
  strm.fill('\r');
  mime.PrintOn(strm);
  strm << entityBody;
  const std::string text = strm.str();
  // Giving the length explicitly keeps the whole text, even past an embedded NUL.
  return PString(text.c_str(), static_cast<PINDEX>(text.size()));
}

bool SIP_PDU::Write(TelTransport & channel, const TelTransportAddress & localAddress)
{
  return WriteText(channel, localAddress, nullptr);
}

bool SIP_PDU::WriteTo(TelTransport & channel, const TelTransportAddress & localAddress,
                      const TelTransportAddress & destination)
{
  return WriteText(channel, localAddress, &destination);
}

bool SIP_PDU::WriteText(TelTransport & channel, const TelTransportAddress & localAddress,
                        const TelTransportAddress * destination)
{
  // A closed channel fails at once, without a trace.
  if (!channel.IsOpen())
    return false;

  const PString text = Build();

  // Nothing is traced while the channel's lock is held: a trace line that
  // prints a transport takes that lock inside the trace's own, so tracing
  // under it could deadlock with a thread printing this channel.
  if (PTrace::CanTrace(4))
    PTRACE(4, "SIP\tSending PDU on " << channel << '\n' << MaskCredentials(text));
  else if (method != NumMethods)
    PTRACE(3, "SIP\tSending PDU " << MethodNames[method] << ' ' << uri << " on " << channel);
  else
    PTRACE(3, "SIP\tSending PDU " << statusCode << ' ' << reasonPhrase << " on " << channel);

  // The failure text is taken while the lock is held and traced only after the guard has released
  // it. On success, the return inside the block releases the lock as well.
  PString failure;
  {
    PScopedLock guard(channel.GetLock());
    PIPSocket::Address ip;
    // Only a readable, valid, non-loopback IP is set as the local address; otherwise the channel
    // keeps its own. A failed set ends the call without any write.
    if (localAddress.GetIpAddress(ip) && ip.IsValid() && !ip.IsLoopback() && !channel.SetLocalAddress(localAddress)) {
      failure = "Cannot set local address '" + localAddress + "'";
    } else {
      PBYTEArray bytes(reinterpret_cast<const BYTE *>(static_cast<const char *>(text)), text.GetLength());
      if (destination != nullptr ? channel.WritePDUTo(bytes, *destination) : channel.WritePDU(bytes))
        return true;
      failure = channel.GetErrorText(PChannel::WriteGroup);
    }
  }
  PTRACE(1, "SIP\tPDU Write failed: " << failure << " on " << channel);
  return false;
}

PString SIP_PDU::MaskCredentials(const PString & text)
{
  PString masked;
  const char * p = text;
  const char * const end = p + text.GetLength();
  while (p < end) {
    const char * lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
      ++lineEnd;
    if (IsCredentialHeader(p, lineEnd)) {
      // IsCredentialHeader put a ':' right after the name, and the name holds no ':', so strchr
      // finds exactly that colon.
      masked += PString(p, static_cast<PINDEX>(strchr(p, ':') - p));
      masked += ": ********";
    }
    else
      masked += PString(p, static_cast<PINDEX>(lineEnd - p));
    const char * next = lineEnd;
    // Runs of CR and LF are copied unchanged, so blank lines and the body stay where they were.
    while (next < end && (*next == '\r' || *next == '\n'))
      ++next;
    masked += PString(lineEnd, static_cast<PINDEX>(next - lineEnd));
    p = next;
  }
  return masked;
}

// ------------------------------------------------------------ tables and keys

const char * SIP_PDU::GetMethodName(int meth)
{
  // Negative numbers and NumMethods itself give "".
  return meth >= 0 && meth < NumMethods ? MethodNames[meth] : "";
}

const char * SIP_PDU::GetReasonPhrase(int code)
{
  // A linear scan that stops at the zero sentinel.
  for (int i = 0; ReasonPhrases[i].code != 0; ++i) {
    if (ReasonPhrases[i].code == code)
      return ReasonPhrases[i].phrase;
  }
  return "UNKNOWN";
}

void SIP_PDU::PrintOn(std::ostream & strm) const
{
  // The output is, for example, "1 INVITE sip:bob@host" or "1 INVITE <200>".
  strm << mime.GetCSeq() << ' ';
  if (method != NumMethods)
    strm << uri.AsString();
  else if (statusCode > 0)
    strm << '<' << statusCode << '>';
  else
    strm << " <<Uninitialised>>";
}

PString SIP_PDU::GetTransactionKey() const
{
  // For CSeq "12 CANCEL" and branch z9hG4bKabc the key is "z9hG4bKabc INVITE"; without a branch it
  // is "<call-id> 12 INVITE".
  const PString cseq = mime.GetCSeq();
  const PINDEX blank = cseq.Find(' ');
  // A CSeq without a blank leaves the method part empty.
  PString cseqMethod = blank != PMaxIndex ? cseq.Mid(blank + 1).Trim() : PString();
  if (cseqMethod == "CANCEL")
    cseqMethod = "INVITE";

  const PString branch = SIPMIMEInfo::GetFieldParameter("branch", mime.GetTopVia());
  if (!branch.IsEmpty())
    return branch + " " + cseqMethod;
  // A peer without branches: the dialog's Call-ID and the CSeq stand in.
  return mime.GetCallID() + " " + cseq.Left(blank).Trim() + " " + cseqMethod;
}
