// Test double: an RTP session whose transport is a queue. Data frames queued
// by the test come out of ReadData through the receive hook; what the session
// writes is kept.
#ifndef TESTS_TEL_RTP_SESSION_DOUBLE_H
#define TESTS_TEL_RTP_SESSION_DOUBLE_H

#include "common/wait_until.h"
#include "tel/rtp/RTP_Session.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

class QueueSession : public RTP_Session
{
  public:
    explicit QueueSession(ServiceClock & clock) : RTP_Session(1, nullptr, true, clock) { }
    ~QueueSession() override
    {
      Close(true);
      WaitForJitterBufferThread();
    }

    // The frame goes to the next ReadData.
    void Deliver(const RTP_DataFrame & frame)
    {
      std::lock_guard<std::mutex> lock(mutex);
      incoming.push_back(frame);
      incoming.back().MakeUnique();
      changed.notify_all();
    }

    // Blocks until a frame the receive hook accepts comes, or until closed.
    bool ReadData(RTP_DataFrame & frame) override
    {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        changed.wait(lock, [&] { return closed || !incoming.empty(); });
        if (closed)
          return false;
        RTP_DataFrame next = incoming.front();
        incoming.pop_front();
        ++delivered;
        changed.notify_all();
        const PINDEX size = next.GetHeaderSize() + next.GetPayloadSize();
        memcpy(frame.GetPointer(size), static_cast<const BYTE *>(next), size);
        frame.SetPayloadSize(next.GetPayloadSize());
        lock.unlock();
        const SendReceiveStatus status = OnReceiveData(frame);
        lock.lock();
        if (status == e_ProcessPacket)
          return true;
        if (status == e_AbortTransport)
          return false;
      }
    }

    // Waits (bounded) until the reader has taken every queued frame.
    bool WaitDelivered(size_t count)
    {
      std::unique_lock<std::mutex> lock(mutex);
      return changed.wait_for(lock, WaitLimit, [&] { return delivered >= count; });
    }

    bool WriteData(RTP_DataFrame & frame) override
    {
      const SendReceiveStatus status = OnSendData(frame);
      if (status == e_ProcessPacket) {
        std::lock_guard<std::mutex> lock(mutex);
        sentData.push_back(frame);
        sentData.back().MakeUnique();
      }
      return status != e_AbortTransport;
    }

    bool WriteControl(RTP_ControlFrame & frame) override
    {
      PINDEX length = frame.GetCompoundSize();
      if (OnSendControl(frame, length) != e_ProcessPacket)
        return false;
      std::lock_guard<std::mutex> lock(mutex);
      sentControl.emplace_back(static_cast<const BYTE *>(frame), static_cast<const BYTE *>(frame) + length);
      return true;
    }

    void Close(bool reading) override
    {
      if (!reading)
        return;
      std::lock_guard<std::mutex> lock(mutex);
      closed = true;
      changed.notify_all();
    }
    void Reopen(bool reading) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (reading)
        closed = false;
    }
    PString GetLocalHostName() override { return "testhost"; }

    void SetIgnoreOutOfOrder(bool ignore) { m_ignoreOutOfOrderPackets = ignore; }
    RTP_JitterBuffer * GetJitterBuffer() const { return m_jitter; }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<RTP_DataFrame> incoming;
    size_t delivered = 0;
    bool closed = false;
    std::vector<RTP_DataFrame> sentData;
    std::vector<std::vector<BYTE>> sentControl;
};

// A data frame of the sequence number and timestamp with a small payload.
inline RTP_DataFrame MakeDataFrame(WORD sequence, DWORD timestamp, bool marker = false,
                                   PINDEX payload = 160, DWORD ssrc = 0x1234)
{
  RTP_DataFrame frame(payload);
  frame.SetSequenceNumber(sequence);
  frame.SetTimestamp(timestamp);
  frame.SetMarker(marker);
  frame.SetSyncSource(ssrc);
  frame.SetPayloadType(0);
  return frame;
}

#endif // TESTS_TEL_RTP_SESSION_DOUBLE_H
