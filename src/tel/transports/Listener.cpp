/*
 * Runs a listening thread that accepts transports and hands each one to the owner's notifier,
 * either on that thread or on a new answer thread. The notifier carries only an int, so each
 * accepted transport is parked in a process-wide ticket map and the notifier receives the ticket.
 * TakeAcceptedTransport exchanges a ticket for its pointer. The loop runs only while IsOpen holds,
 * so StartThread follows a successful socket open. CloseWait closes the listener first, then
 * releases the thread. TelListenerIP adds a bound address and port, and formats the local address
 * from them.
 */
#include "tel/transports/Listener.h"

#include "pbase/core/trace.h"
#include "tel/transports/Interfaces.h"

#include <climits>
#include <map>
#include <ostream>

namespace {

// Transports handed to accept notifiers and not yet taken, by ticket.
class AcceptedTransports
{
  public:
    static AcceptedTransports & Instance()
    {
      static AcceptedTransports instance;
      return instance;
    }

    int Issue(TelTransport * transport)
    {
      PScopedLock lock(mutex);
      // Tickets wrap from INT_MAX to 1, skipping 0 (which means no transport) and any ticket still
      // waiting.
      do
        lastTicket = lastTicket == INT_MAX ? 1 : lastTicket + 1;
      while (waiting.count(lastTicket) != 0);
      waiting[lastTicket] = transport;
      return lastTicket;
    }

    TelTransport * Take(int ticket)
    {
      PScopedLock lock(mutex);
      const auto entry = waiting.find(ticket);
      if (entry == waiting.end())
        return nullptr;
      TelTransport * transport = entry->second;
      // The entry is erased, so a second Take with the same ticket returns null.
      waiting.erase(entry);
      return transport;
    }

  private:
    PCriticalSection mutex;
    std::map<int, TelTransport *> waiting;
    int lastTicket = 0;
};

constexpr PINDEX ThreadStackSize = 65536;

} // namespace


TelListener::TelListener(TelTransportManager & manager)
  : manager(manager)
  , thread(nullptr)
  , threadMode(ThreadPerTransport)
{
}

void TelListener::PrintOn(std::ostream & strm) const
{
  strm << GetLocalAddress();
}

bool TelListener::StartThread(const PNotifier & handler, ThreadMode mode)
{
  acceptHandler = handler;
  threadMode = mode;
  // The thread is not auto-deleted; CloseWait deletes it through TelReleaseThread.
  thread = PThread::Create(PCREATE_NOTIFIER(ListenForConnections), 0, PThread::NoAutoDeleteThread,
                           PThread::NormalPriority, "TelListener:%x", ThreadStackSize);
  return thread != nullptr;
}

void TelListener::ListenForConnections(PThread & listeningThread, int)
{
  PTRACE(3, "Listen\tStarted listening thread on " << GetLocalAddress());

  while (IsOpen()) {
    TelTransport * transport = Accept(PTimeInterval(PMaxTimeInterval));
    // A failed accept still notifies, with 0, and listening continues while the listener is open.
    if (transport == nullptr)
      acceptHandler(*this, 0);
    else if (threadMode == ListenerThreadOnly) {
      // The listener owns its thread: the transport only reads on it.
      transport->AttachThread(&listeningThread, false);
      acceptHandler(*this, IssueTicket(transport));
    }
    else {
      // Attached before it starts, so the answer cannot clean the
      // transport up before the attachment.
      PThread * answer = PThread::Create(PCREATE_NOTIFIER(AnswerTransport), IssueTicket(transport),
                                         PThread::NoAutoDeleteThread, PThread::NormalPriority,
                                         "Tel Answer:%x", ThreadStackSize, false);
      transport->AttachThread(answer, true);
      answer->Resume();
    }
    // Yields before the next accept, giving the answer thread a chance to start.
    PThread::Yield();
  }
}

void TelListener::AnswerTransport(PThread &, int ticket)
{
  acceptHandler(*this, ticket);
}

void TelListener::CloseWait()
{
  PTRACE(3, "Listen\tStopping listening thread on " << GetLocalAddress());

  // Close makes the pending Accept return so the loop ends. If this runs on the listening thread
  // itself, TelReleaseThread only marks the thread auto-delete.
  Close();
  PThread * listening = thread;
  thread = nullptr;
  if (listening != nullptr)
    TelReleaseThread(listening, true);
}

int TelListener::IssueTicket(TelTransport * transport)
{
  return AcceptedTransports::Instance().Issue(transport);
}

TelTransport * TelListener::TakeAcceptedTransport(int parameter)
{
  // 0 is never issued as a ticket, so it returns null without touching the map.
  return parameter != 0 ? AcceptedTransports::Instance().Take(parameter) : nullptr;
}


TelListenerIP::TelListenerIP(TelTransportManager & manager, const PIPSocket::Address & binding, WORD port,
                             bool exclusive)
  : TelListener(manager)
  , localAddress(binding)
  , listenerPort(port)
  , exclusive(exclusive)
{
}

TelTransportAddress TelListenerIP::GetLocalAddress(const TelTransportAddress & preferred) const
{
  PString prefix = GetProtoPrefix();
  PString host;
  // A valid bound address is used directly as the host.
  if (localAddress.IsValid())
    host = localAddress.AsString();
  else {
    host = "*";
    PIPSocket::Address preferredIp;
    PIPSocket::InterfaceTable interfaces;
    // The preferred host replaces "*" only when it equals one of the interface addresses, for
    // example giving "tcp$*:5060" when there is no match.
    if (preferred.GetIpAddress(preferredIp) && TelInterfaces::GetTable(interfaces)) {
      for (PINDEX i = 0; i < interfaces.GetSize(); ++i) {
        if (interfaces[i].GetAddress() == preferredIp) {
          host = preferredIp.AsString();
          preferred.GetProtoPrefix(prefix);
          break;
        }
      }
    }
  }
  return TelTransportAddress(prefix + host + psprintf(":%u", static_cast<unsigned>(listenerPort)));
}
