// A STUN server of the tests' own on 127.0.0.1: a thread answering each
// datagram with whatever the test's handler builds, so that NATs and broken
// servers can be played. Also builders for the records such a server sends.
#pragma once

#include "common/wait_until.h"
#include "pbase/core/thread/thread.h"
#include "pbase/network/stun/stunmessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace stun_test {

// An address record (reserved, family, port, IPv4 address) as a server
// writes it.
class AddressAttribute : public PSTUNAttribute
{
  public:
    AddressAttribute(WORD type, const PIPSocket::Address & address, WORD port)
      : PSTUNAttribute(type, sizeof(value))
      , value()
    {
      const DWORD addr = address.GetValue();   // network order in memory
      value[1] = 0x01;
      value[2] = static_cast<BYTE>(port >> 8);
      value[3] = static_cast<BYTE>(port);
      std::memcpy(value + 4, &addr, 4);
    }

  private:
    BYTE value[8];
};

// Any record with up to 32 value bytes, the length field as given.
class RawAttribute : public PSTUNAttribute
{
  public:
    RawAttribute(WORD type, std::vector<BYTE> bytes)
      : PSTUNAttribute(type, static_cast<WORD>(bytes.size()))
      , value()
    {
      std::memcpy(value, bytes.data(), bytes.size() < sizeof(value) ? bytes.size() : sizeof(value));
    }

  private:
    BYTE value[32];
};

// A message holding exactly these bytes.
inline PSTUNMessage MessageOfBytes(const std::vector<BYTE> & bytes)
{
  PSTUNMessage message(static_cast<PINDEX>(bytes.size()));
  if (!bytes.empty())
    std::memcpy(message.GetPointer(), bytes.data(), bytes.size());
  return message;
}

// One datagram the responder received.
struct Request
{
  PSTUNMessage message;
  PIPSocket::Address from;
  WORD fromPort = 0;

  // The flags of a CHANGE-REQUEST right after the header. Read from the
  // bytes: a message with under 20 attribute bytes yields no records.
  bool ChangeIP() const { return ChangeFlags() & PSTUNChangeRequest::ChangeIPFlag; }
  bool ChangePort() const { return ChangeFlags() & PSTUNChangeRequest::ChangePortFlag; }
  bool HasChangeRequest() const
    { return message.GetAt(20) == 0 && message.GetAt(21) == PSTUNAttribute::CHANGE_REQUEST; }

  BYTE ChangeFlags() const { return HasChangeRequest() ? message.GetAt(27) : 0; }
};

// A Binding Response to the request with the given records after the header.
inline PSTUNMessage Response(const Request & request, std::initializer_list<const PSTUNAttribute *> attributes)
{
  BYTE id[PSTUNMessage::TransactionIdSize];
  for (PINDEX i = 0; i < PSTUNMessage::TransactionIdSize; ++i)
    id[i] = request.message.GetAt(4 + i);

  PSTUNMessage response(PSTUNMessage::HeaderSize);
  response.SetType(PSTUNMessage::BindingResponse, id);
  for (const PSTUNAttribute * attribute : attributes)
    response.AddAttribute(*attribute);
  return response;
}

// The usual answer: MAPPED-ADDRESS, SOURCE-ADDRESS and CHANGED-ADDRESS.
inline PSTUNMessage MappedResponse(const Request & request, const PIPSocket::Address & mapped,
                                   WORD mappedPort, const PIPSocket::Address & changed, WORD changedPort)
{
  const AddressAttribute mappedAttribute(PSTUNAttribute::MAPPED_ADDRESS, mapped, mappedPort);
  const AddressAttribute source(PSTUNAttribute::SOURCE_ADDRESS, PIPSocket::Address::GetLoopback(), 3478);
  const AddressAttribute changedAttribute(PSTUNAttribute::CHANGED_ADDRESS, changed, changedPort);
  return Response(request, { &mappedAttribute, &source, &changedAttribute });
}

class Responder
{
  public:
    // The datagrams to send back to the request's source, in order.
    typedef std::function<std::vector<PSTUNMessage>(const Request &)> Handler;

    explicit Responder(Handler handler = Handler())
      : handler(std::move(handler))
    {
      EXPECT_TRUE(socket.Listen(PIPSocket::Address::GetLoopback(), 1, 0)) << socket.GetErrorText();
      // Short reads, so that the thread notices the end soon.
      socket.SetReadTimeout(20);
      thread = std::thread([this] { Run(); });
    }

    ~Responder()
    {
      stop = true;
      thread.join();
    }

    Responder(const Responder &) = delete;
    Responder & operator=(const Responder &) = delete;

    // Changes the behaviour for the requests still to come.
    void SetHandler(Handler newHandler)
    {
      std::lock_guard<std::mutex> lock(mutex);
      handler = std::move(newHandler);
    }

    WORD GetPort() const { return socket.GetPort(); }
    PString GetServer() const { return psprintf("127.0.0.1:%u", GetPort()); }

    std::vector<Request> GetRequests() const
    {
      std::lock_guard<std::mutex> lock(mutex);
      return requests;
    }

    size_t GetRequestCount() const { return GetRequests().size(); }

    // The requests of different transactions: a client sends a request again
    // when the answer is late, and a loaded machine makes answers late.
    size_t GetTransactionCount() const
    {
      std::set<std::vector<BYTE>> ids;
      for (const Request & request : GetRequests()) {
        const BYTE * bytes = static_cast<const BYTE *>(request.message);
        if (request.message.GetSize() >= PSTUNMessage::HeaderSize)
          ids.insert(std::vector<BYTE>(bytes + 4, bytes + 4 + PSTUNMessage::TransactionIdSize));
      }
      return ids.size();
    }

    // The count once at least the expected requests arrived, or what arrived
    // within the generous limit: a client that gave up does not wait for the
    // responder to take its last datagram.
    size_t WaitForRequestCount(size_t expected) const
    {
      WaitUntil([&] { return GetRequestCount() >= expected; });
      return GetRequestCount();
    }

  private:
    void Run()
    {
      while (!stop) {
        Request request;
        if (!request.message.Read(socket))
          continue;
        socket.GetLastReceiveAddress(request.from, request.fromPort);

        std::vector<PSTUNMessage> replies;
        {
          std::lock_guard<std::mutex> lock(mutex);
          requests.push_back(request);
          if (handler)
            replies = handler(request);
        }
        for (const PSTUNMessage & reply : replies)
          socket.WriteTo(static_cast<const BYTE *>(reply), reply.GetSize(), request.from, request.fromPort);
      }
    }

    PUDPSocket socket;
    Handler handler;
    std::vector<Request> requests;
    mutable std::mutex mutex;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace stun_test
