#include "tel/sipmedia/media_fixture.h"

#include "tel/StandardFormats.h"

#include <sstream>

namespace media_test {

TelMediaFormatList NullLeg::GetMediaFormats() const
{
  TelMediaFormatList formats;
  formats.Add(GetTelG711uLaw());
  formats.Add(GetTelG711ALaw());
  return formats;
}

TelMediaStream * NullLeg::CreateMediaStream(const TelMediaFormat & format, unsigned sessionID, bool isSource)
{
  return new TelNullMediaStream(format, sessionID, isSource);
}

// Members start in declared order, so clock exists before endpoint is built on it, and endpoint
// before its manager creates the call.
MediaCall::MediaCall(WORD peerPort)
  : endpoint(clock)
  , call(endpoint.GetManager().CreateCall())
{
  const std::string peer = "127.0.0.1:" + std::to_string(peerPort);
  // A transport of the endpoint: its read thread passes the answers on.
  PSafePtr<TelTransport> transport = endpoint.CreateTransport(TelTransportAddress(("udp$" + peer).c_str()));
  other = new NullLeg(*call, endpoint);
  sip = new TestSIPConnection(*call, endpoint, "sip-leg", SIPURL(("sip:far@" + peer).c_str()), transport);
  sip->SetLocalPartyAddress();
  endpoint.AddConnection(*sip);
}

MediaCall::~MediaCall()
{
  // The release may wait for a time-out of the clock (a BYE nobody answers).
  clock.RunOnItsOwn();
  call->Clear(TelConnection::EndedByLocalUser, true);
}

SDPSessionDescription MediaCall::Sdp(const std::string & text)
{
  std::string crlf;
  std::istringstream lines(text);
  // getline drops each LF and every line, the last included, is ended with CR LF.
  for (std::string line; std::getline(lines, line);)
    crlf += line + "\r\n";
  SDPSessionDescription sdp;
  sdp.Decode(crlf.c_str());
  return sdp;
}

std::string MediaCall::Lines(const PString & sdp, const std::string & prefix)
{
  std::string joined;
  std::istringstream lines(static_cast<const char *>(sdp));
  for (std::string line; std::getline(lines, line);) {
    // A trailing CR is dropped so lines compare and join alike whether the text used CR LF or LF.
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0)
      joined += (joined.empty() ? "" : "|") + line;
  }
  return joined;
}

}  // namespace media_test
