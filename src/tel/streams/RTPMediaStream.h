// The media stream whose other side is the network: a source reads packets
// from an RTP session (through its jitter buffer when there is one), a sink
// writes them to it. A sink keeps its timestamps within 50 ms of real time:
// ahead, it drops a packet; behind, it moves the timestamps on, 10 ms a time.
#pragma once

#include "tel/rtp/RTP_Session.h"
#include "tel/streams/MediaStream.h"

class TelRTPMediaStream : public TelMediaStream
{
  PCLASSINFO(TelRTPMediaStream, TelMediaStream)

  public:
    // Delays in milliseconds, for the jitter buffer.
    TelRTPMediaStream(const TelMediaFormat & mediaFormat, bool isSource, RTP_Session & rtpSession,
                      unsigned minAudioJitterDelay, unsigned maxAudioJitterDelay);
    ~TelRTPMediaStream() override;

    // Reopens the session's direction, unless already open.
    bool Open() override;
    // Shuts the session's direction down (waking a blocked read) first.
    bool Close() override;
    bool ReadPacket(RTP_DataFrame & packet) override;
    bool WritePacket(RTP_DataFrame & packet) override;
    // A source always asks for the largest packet; a sink at most that.
    bool SetDataSize(PINDEX dataSize) override;
    bool IsSynchronous() const override;
    // Makes the session's jitter buffer when the format needs one.
    void EnableJitterBuffer() override;
    DWORD GetJitterBufferDiscards() const override;

    virtual PSafePtr<RTP_Session> GetRtpSession() const;

    // The largest payload read or written in one packet.
    enum { MaxPacketSize = 1444 };

  protected:
    // The drift correction; false when the packet is to be dropped.
    bool AdjustTimestamp(RTP_DataFrame & packet);

    bool m_adjustTimestamps;
    PSafePtr<RTP_Session> m_rtpSession;
    unsigned m_minAudioJitterDelay;
    unsigned m_maxAudioJitterDelay;
    DWORD m_packetCount;
    DWORD m_referenceTimestamp;
    PTimeInterval m_referenceTime;
    int m_timestampOffset;
};
