#include "tel/sipendpoint/endpoint_support.h"

#include "common/host_command.h"
#include "common/test_paths.h"
#include "tel/transports/Interfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace endpoint_test {

namespace {

// The only interface the endpoint sees is 127.0.0.1, and no name reaches a
// resolver: all traffic of the tests stays on loopback.
class LoopbackOnly : public TelInterfaces, public PIPCacheServices
{
  public:
    bool Read(PIPSocket::InterfaceTable & table) const override
    {
      table.Append(new PIPSocket::InterfaceEntry("lo", PIPSocket::Address("127.0.0.1"),
                                                 PIPSocket::Address("255.0.0.0"), PString()));
      return true;
    }
    // Every forward and reverse lookup fails with WSAHOST_NOT_FOUND.
    const hostent * GetHostByName(const char *, int & error) const override
    {
      error = WSAHOST_NOT_FOUND;
      return nullptr;
    }
    const hostent * GetHostByAddr(const PIPSocket::Address &, int & error) const override
    {
      error = WSAHOST_NOT_FOUND;
      return nullptr;
    }
};

class LoopbackEnvironment : public ::testing::Environment
{
  public:
    // Installed once before any test, and removed in reverse order in TearDown.
    void SetUp() override
    {
      TelInterfaces::Install(&loopback);
      PIPCacheServices::Install(&loopback);
    }
    void TearDown() override
    {
      PIPCacheServices::Install(nullptr);
      TelInterfaces::Install(nullptr);
    }

  private:
    LoopbackOnly loopback;
};

// Runs at static initialization, and gtest takes ownership of the environment. The pointer is kept
// only so that the call runs.
const ::testing::Environment * const environment = ::testing::AddGlobalTestEnvironment(new LoopbackEnvironment);

}  // namespace

// Binding port 0 lets the system pick a port, which is read back and released on Close for the
// caller to bind. Listen retries up to five ports in case that bind fails.
WORD FreeUdpPort()
{
  PUDPSocket probe;
  probe.Listen(PIPSocket::Address("127.0.0.1"), 5, 0);
  PIPSocket::Address ip;
  WORD port = 0;
  probe.GetLocalAddress(ip, port);
  probe.Close();
  return port;
}

bool WaitForUdpPort(WORD port)
{
  // Asked of the host: a probe bind of our own could take the port from
  // the peer that is starting.
  TempDirectory folder;
  // The ss filter lists only UDP sockets listening on the port. grep -q . exits 0 only if a line
  // is printed.
  const std::string check = "ss -Hlun 'sport = :" + std::to_string(port) + "' | grep -q .";
  // Each check may take up to 5 s, and WaitUntil repeats it until it succeeds.
  return WaitUntil([&] { return RunHostCommand(check, folder.Path(), 5000) == 0; });
}

TelTransportAddress Loopback(WORD port)
{
  return TelTransportAddress(PString(("udp$127.0.0.1:" + std::to_string(port)).c_str()));
}

std::string Registrar(const char * variable)
{
  const char * value = std::getenv(variable);
  return value != nullptr ? value : "";
}


// The event is recorded before refuseConnections is tested, so refused destinations also appear in
// Events.
SIPConnection * RecordingEndPoint::CreateConnection(TelCall & call, const PString & token, void * userData,
                                               const SIPURL & destination, TelTransport * transport,
                                               SIP_PDU * invite)
{
  Record("connection " + std::string(destination.AsString()));
  if (refuseConnections)
    return nullptr;
  return SIPEndPoint::CreateConnection(call, token, userData, destination, transport, invite);
}

void RecordingEndPoint::OnRegistered(const PString & host, const PString & user, bool registering)
{
  Record("registered " + std::string(host) + " " + std::string(user) + (registering ? " 1" : " 0"));
}

void RecordingEndPoint::OnRegistrationFailed(const PString & host, const PString & user, int reason, bool registering)
{
  Record("failed " + std::string(host) + " " + std::string(user) + " " + std::to_string(reason) +
         (registering ? " 1" : " 0"));
}

void RecordingEndPoint::OnMWIReceived(const PString & host, const PString & user, int messageClass,
                                 const PString & counts)
{
  Record("mwi " + std::string(host) + " " + std::string(user) + " " + std::to_string(messageClass) + " " +
         std::string(counts));
}

void RecordingEndPoint::OnMessageReceived(const SIPURL & from, const PString & body)
{
  Record("message " + std::string(from.AsString()) + " " + std::string(body));
}

bool RecordingEndPoint::OnReceivedPDU(TelTransport & transport, SIP_PDU & pdu)
{
  // Responses carry NumMethods as their method. Only the text after the CSeq's space is kept, so
  // "2 REGISTER" gives "response <code> REGISTER".
  if (recordResponses && pdu.GetMethod() == SIP_PDU::NumMethods) {
    const PString cseq = pdu.GetMIME().GetCSeq();
    Record("response " + std::to_string(pdu.GetStatusCode()) + " " + std::string(cseq.Mid(cseq.Find(' ') + 1)));
  }
  // The PDU is still handled normally after it is recorded.
  return SIPEndPoint::OnReceivedPDU(transport, pdu);
}

void RecordingEndPoint::Record(const std::string & event)
{
  // Appends and reads share one mutex, so a copy returned by Events stays consistent while
  // callbacks keep recording.
  std::lock_guard<std::mutex> lock(mutex);
  events.push_back(event);
}

std::vector<std::string> RecordingEndPoint::Events() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return events;
}

// Polls copies of the list until an entry matches the whole text exactly.
bool RecordingEndPoint::WaitForEvent(const std::string & event) const
{
  return WaitUntil([&] {
    const std::vector<std::string> seen = Events();
    return std::find(seen.begin(), seen.end(), event) != seen.end();
  });
}

// Counts exact matches in one snapshot, without waiting.
size_t RecordingEndPoint::CountEvent(const std::string & event) const
{
  const std::vector<std::string> seen = Events();
  return static_cast<size_t>(std::count(seen.begin(), seen.end(), event));
}

void RecordingEndPoint::ClearEvents()
{
  std::lock_guard<std::mutex> lock(mutex);
  events.clear();
}

// Up to five free ports are tried. It returns 0 if all fail, which the fixtures assert against.
WORD RecordingEndPoint::Listen()
{
  for (int attempt = 0; attempt < 5; ++attempt) {
    const WORD port = FreeUdpPort();
    if (StartListener(Loopback(port)))
      return port;
  }
  return 0;
}


// Binds an ephemeral loopback port and stores it for Port().
UdpPeer::UdpPeer()
{
  socket.Listen(PIPSocket::Address("127.0.0.1"), 5, 0);
  PIPSocket::Address ip;
  socket.GetLocalAddress(ip, port);
}

bool UdpPeer::Send(const std::string & datagram, WORD toPort)
{
  return socket.WriteTo(datagram.data(), static_cast<PINDEX>(datagram.size()), PIPSocket::Address("127.0.0.1"),
                        toPort);
}

std::string UdpPeer::Receive(unsigned timeoutMs)
{
  // The timeout applies to this read only; each call sets its own.
  socket.SetReadTimeout(PTimeInterval(timeoutMs));
  // Room for any datagram: answers copy every Via of a request.
  std::vector<char> buffer(65536);
  PIPSocket::Address from;
  WORD fromPort = 0;
  // On timeout or read failure the result is an empty text, which callers treat as "nothing came".
  if (!socket.ReadFrom(buffer.data(), static_cast<PINDEX>(buffer.size()), from, fromPort))
    return std::string();
  return std::string(buffer.data(), static_cast<size_t>(socket.GetLastReadCount()));
}

std::vector<std::string> UdpPeer::ReceiveAll(size_t expected, unsigned quietMs)
{
  std::vector<std::string> datagrams;
  for (;;) {
    // With expected 4, the first four reads wait WaitLimitMs and every later read waits quietMs.
    // The first empty read ends the list.
    std::string datagram = Receive(datagrams.size() < expected ? WaitLimitMs : quietMs);
    if (datagram.empty())
      return datagrams;
    datagrams.push_back(std::move(datagram));
  }
}

std::string Request(const std::string & method, WORD peerPort, WORD listenerPort, const std::string & extraHeaders)
{
  static int serial = 0;
  const std::string peer = "127.0.0.1:" + std::to_string(peerPort);
  const std::string listener = "127.0.0.1:" + std::to_string(listenerPort);
  // Unique across test programs too: a registrar that saw the same branch
  // from an earlier run takes the request for a retransmission and answers
  // where that one came from.
  const std::string id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  // Content-Length: 0 comes last, right before the blank line. Tests replace it and append a body,
  // and extra headers land just before it.
  return method + " sip:1000@" + listener + " SIP/2.0\r\n"
         "Via: SIP/2.0/UDP " + peer + ";branch=z9hG4bK-test" + id + "\r\n"
         "From: <sip:peer@" + peer + ">;tag=peer" + id + "\r\n"
         "To: <sip:1000@" + listener + ">\r\n"
         "Call-ID: call" + id + "@127.0.0.1\r\n"
         "CSeq: 1 " + method + "\r\n"
         "Max-Forwards: 70\r\n" +
         extraHeaders +
         "Content-Length: 0\r\n\r\n";
}

int StatusCode(const std::string & message)
{
  // Returns 0 for requests, empty text and any text not starting with "SIP/2.0 ". atoi stops at
  // the space after the code.
  return message.compare(0, 8, "SIP/2.0 ") == 0 ? std::atoi(message.c_str() + 8) : 0;
}

std::string Header(const std::string & message, const std::string & name)
{
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // The name match is case-sensitive and needs the full name with its colon, so compact forms
    // such as "i:" are not found. Only the first matching line counts.
    if (line.compare(0, name.size() + 1, name + ":") == 0) {
      const size_t value = line.find_first_not_of(' ', name.size() + 1);
      return value != std::string::npos ? line.substr(value) : std::string();
    }
  }
  return std::string();
}

std::string Response(const std::string & request, int code, const std::string & extraHeaders)
{
  std::string to = Header(request, "To");
  // A To without a tag gets ";tag=peer", so the answer fixes a remote tag for the dialog.
  if (to.find(";tag=") == std::string::npos)
    to += ";tag=peer";
  // Only the first Via of the request is copied.
  return "SIP/2.0 " + std::to_string(code) + " Test\r\n"
         "Via: " + Header(request, "Via") + "\r\n"
         "From: " + Header(request, "From") + "\r\n"
         "To: " + to + "\r\n"
         "Call-ID: " + Header(request, "Call-ID") + "\r\n"
         "CSeq: " + Header(request, "CSeq") + "\r\n" +
         extraHeaders +
         "Content-Length: 0\r\n\r\n";
}

WORD ViaPort(const std::string & request)
{
  const std::string via = Header(request, "Via");
  const size_t colon = via.find(':');
  return colon != std::string::npos ? static_cast<WORD>(std::atoi(via.c_str() + colon + 1)) : 0;
}


Sipp::Sipp(const std::string & arguments)
{
  std::ostringstream command;
  // In a shell, exec replaces the shell with sipp, so the status returned is sipp's own. The
  // control and media ports are also taken fresh.
  command << "exec sipp " << arguments << " -i 127.0.0.1 -nostdin -cp " << FreeUdpPort() << " -mp "
          << FreeUdpPort();
  const std::string directory = folder.Path();
  // The lambda captures copies of the command and the folder path, and runs with a 30 s limit
  // while the test drives the endpoint.
  exitStatus = std::async(std::launch::async, [commandLine = command.str(), directory] {
    return RunHostCommand(commandLine, directory, 30000);
  });
}

int Sipp::Wait()
{
  // A future yields its value once; later calls return the stored code.
  if (exitStatus.valid())
    exitCode = exitStatus.get();
  return exitCode;
}

std::string Sipp::Output() const
{
  return File("host.log");
}

std::string Sipp::File(const std::string & name) const
{
  std::ifstream file(folder.File(name));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Sipp::Scenario(const char * name)
{
  // The scenario folder is fixed at build time by the macro.
  return std::string(TEL_SIP_ENDPOINT_SCENARIOS) + "/" + name;
}

} // namespace endpoint_test
