// Test helper: the far end of a protocol leg's RTP on loopback. It sends a
// PCMU tone in real time and keeps what arrives: audio decoded to linear
// samples, and telephone events.
#ifndef TESTS_TEL_CALL_FAR_END_H
#define TESTS_TEL_CALL_FAR_END_H

#include "tel/codec/g711codec.h"
#include "tel/rtp/RTP_UDP.h"
#include "tel/rtp/free_ports.h"
#include "tel/rtp/tone_analysis.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

// Open must run before Start; Stop is the destructor's only step, and its joinable checks make a
// second call join nothing.
class FarEnd
{
  public:
    struct Event
    {
      int code;
      bool end;
    };

    FarEnd() : session(1) { }
    ~FarEnd() { Stop(); }

    bool Open()
    {
      // port is public so the test can point the leg under test at the far end.
      port = FreeEvenPorts(2);
      return session.Open(Loopback, port, port, 0);
    }

    // Sends to the port pair and starts the sender (a tone of the
    // frequency, none for 0) and the receiver.
    void Start(WORD remotePort, double frequency)
    {
      session.SetRemoteSocketInfo(Loopback, remotePort, true);
      // remotePort and remotePort + 1 are set under the two flag values, so both ports of the
      // leg's pair are addressed.
      session.SetRemoteSocketInfo(Loopback, static_cast<WORD>(remotePort + 1), false);
      receiver = std::thread([this] { Receive(); });
      if (frequency > 0)
        sender = std::thread([this, frequency] { Send(frequency); });
    }

    void Stop()
    {
      // The sender is joined before Close; the receiver has no running check and leaves its loop
      // only once ReadData returns false.
      running = false;
      if (sender.joinable())
        sender.join();
      session.Close(true);
      if (receiver.joinable())
        receiver.join();
    }

    std::vector<short> Audio()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return audio;
    }

    std::vector<Event> Events()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return events;
    }

    WORD port = 0;

  private:
    void Send(double frequency)
    {
      const double pi = 3.14159265358979323846;
      RealTimePacer pacer;
      DWORD timestamp = 0;
      long position = 0;
      while (running) {
        RTP_DataFrame frame(160);
        frame.SetPayloadType(0);
        frame.SetTimestamp(timestamp);
        BYTE * payload = frame.GetPayloadPtr();
        // position runs on across frames, so the sine stays continuous: at 440 Hz the second frame
        // starts at sample 160, phase 2π·440·160/8000. Amplitude 8000 stays well inside the 16-bit
        // range before μ-law coding.
        for (int i = 0; i < 160; ++i, ++position)
          payload[i] = static_cast<BYTE>(G711_Linear2uLaw(static_cast<int>(8000 * std::sin(2 * pi * frequency * position / 8000))));
        if (!session.WriteData(frame))
          break;
        // Each frame holds 160 samples, 20 ms at 8000 Hz, so the timestamp and the pacer both
        // advance by 160.
        timestamp += 160;
        pacer.Play(160);
      }
    }

    void Receive()
    {
      RTP_DataFrame frame;
      while (session.ReadData(frame)) {
        std::lock_guard<std::mutex> lock(mutex);
        const BYTE * payload = frame.GetPayloadPtr();
        // Payload type 0 is PCMU; 101 is read as an RFC 4733 event, with the code in byte 0 and
        // the end flag in the top bit of byte 1, and needs at least the four-byte event payload.
        if (frame.GetPayloadType() == 0) {
          for (PINDEX i = 0; i < frame.GetPayloadSize(); ++i)
            audio.push_back(static_cast<short>(G711_uLaw2Linear(payload[i])));
        }
        else if (frame.GetPayloadType() == 101 && frame.GetPayloadSize() >= 4)
          events.push_back(Event{ payload[0], (payload[1] & 0x80) != 0 });
      }
    }

    RTP_UDP session;
    std::atomic<bool> running{ true };
    std::thread sender;
    std::thread receiver;
    std::mutex mutex;
    std::vector<short> audio;
    std::vector<Event> events;
};

#endif // TESTS_TEL_CALL_FAR_END_H
