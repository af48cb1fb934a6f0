// Places calls from the SIP endpoint, one after another, each kept until it
// is established and then ended; scripts/bench-sipcall.sh times them from a
// capture. The local leg carries no media of its own.
//   tel_sipcall_bench REGISTRAR USER PASSWORD TARGET COUNT
#include "benchmarks/benchmark_process.h"
#include "pbase/core/thread/thread.h"
#include "tel/StandardFormats.h"
#include "tel/call.h"
#include "tel/endpoint.h"
#include "tel/manager.h"
#include "tel/sip/SIPEndPoint.h"
#include "tel/transports/Interfaces.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Under Wine the system's interface list leaves out 127.0.0.1: the
// endpoint sees that one alone, so that every message stays on loopback.
class LoopbackOnly : public TelInterfaces
{
  public:
    bool Read(PIPSocket::InterfaceTable & table) const override
    {
      table.Append(new PIPSocket::InterfaceEntry("lo", PIPSocket::Address("127.0.0.1"),
                                                 PIPSocket::Address("255.0.0.0"), PString()));
      return true;
    }
};

// The calling side's own leg: it starts the call, is connected at once and
// offers G.711 over streams that carry nothing.
class SilentConnection : public TelConnection
{
  public:
    using TelConnection::TelConnection;

    bool SetUpConnection() override
    {
      SetPhase(SetUpPhase);
      if (!OnIncomingConnection() || !ownerCall.OnSetUp(*this)) {
        Release(EndedByCallerAbort);
        return false;
      }
      return true;
    }
    bool SetAlerting(const PString &, bool) override
    {
      SetPhase(AlertingPhase);
      return true;
    }
    bool SetConnected() override
    {
      SetPhase(EstablishedPhase);
      OnEstablished();
      return true;
    }
    TelMediaFormatList GetMediaFormats() const override
    {
      TelMediaFormatList formats;
      formats.Add(GetTelG711uLaw());
      formats.Add(GetTelG711ALaw());
      return formats;
    }
    TelMediaStream * CreateMediaStream(const TelMediaFormat & format, unsigned sessionID, bool isSource) override
    {
      return new TelNullMediaStream(format, sessionID, isSource);
    }
};

class SilentEndPoint : public TelEndPoint
{
  public:
    explicit SilentEndPoint(TelManager & manager) : TelEndPoint(manager, "silent", 1) { }

    bool MakeConnection(TelCall & call, const PString &, void *) override
    {
      AddConnection(*new SilentConnection(call, *this, manager.GetNextCallToken()));
      return true;
    }
    TelMediaFormatList GetMediaFormats() const override { return TelMediaFormatList(); }
};

bool WaitFor(const std::function<bool()> & done)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

int main(int argc, char * argv[])
{
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s REGISTRAR USER PASSWORD TARGET COUNT\n", argv[0]);
    return 2;
  }
  StartBenchmarkProcess("tel_sipcall_bench");
  const PString registrar = argv[1];
  const int count = std::atoi(argv[5]);

  LoopbackOnly loopback;
  TelInterfaces::Install(&loopback);
  TelManager manager;
  new SilentEndPoint(manager);
  SIPEndPoint * sip = new SIPEndPoint(manager);
  bool listening = false;
  for (WORD port = 27000; port < 27100 && !listening; port += 2)
    listening = sip->StartListener(TelTransportAddress(psprintf("udp$127.0.0.1:%u", port)));
  if (!listening) {
    std::fprintf(stderr, "no listener\n");
    return 1;
  }
  if (!sip->Register(registrar, argv[2], argv[2], argv[3], PString(), 0, true)) {
    std::fprintf(stderr, "no registration at %s\n", argv[1]);
    return 1;
  }

  int established = 0;
  for (int i = 0; i < count; ++i) {
    PString token;
    TelConnection::CallEndReason reason;
    if (!manager.SetUpCall("silent:", argv[4], token, reason))
      continue;
    if (WaitFor([&] {
          PSafePtr<TelCall> call = manager.FindCallWithLock(token, ModeReference);
          return call != nullptr && call->IsEstablished();
        }))
      ++established;
    // Past the ACK before the BYE.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager.ClearCall(token, TelConnection::EndedByLocalUser, true);
  }
  std::printf("%d of %d calls established\n", established, count);
  manager.ShutDown();
  TelInterfaces::Install(nullptr);
  return established == count ? 0 : 1;
}
