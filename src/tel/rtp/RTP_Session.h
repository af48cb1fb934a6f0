// The protocol half of one RTP media session: stamps outgoing packets, checks
// the sequence of incoming ones and counts loss, reordering and jitter, keeps
// timing statistics, sends sender or receiver reports with a source
// description at random intervals and parses received RTCP. Reading and
// writing datagrams is the transport subclass's job, which calls the hooks
// here around every packet. Time comes from an injectable clock.
#pragma once

#include "pbase/core/array.h"
#include "pbase/core/collections/safeobject.h"
#include "pbase/core/collections/strdict.h"
#include "pbase/core/ptime.h"
#include "pbase/core/string/objarray.h"
#include "pbase/core/thread/timer.h"
#include "pbase/network/sockets/udpsock.h"
#include "pbaseex/utils/serviceclock.h"
#include "tel/rtp/RTP_ControlFrame.h"
#include "tel/rtp/RTP_DataFrame.h"

#include <atomic>


class RTP_JitterBuffer;
class RTP_UserData;

// Quality of service for a session's two sockets.
class RTP_QOS : public PObject
{
  PCLASSINFO(RTP_QOS, PObject)

  public:
    PQoS dataQoS;
    PQoS ctrlQoS;
};

class RTP_Session : public PSafeObject
{
  PCLASSINFO(RTP_Session, PSafeObject)

  public:
    // What the transport does with a packet after a hook.
    enum SendReceiveStatus
    {
      e_ProcessPacket,
      e_IgnorePacket,
      e_AbortTransport
    };

    class SenderReport : public PObject
    {
      PCLASSINFO(SenderReport, PObject)

      public:
        void PrintOn(std::ostream & strm) const override;

        DWORD sourceIdentifier = 0;
        PTime realTimestamp;
        DWORD rtpTimestamp = 0;
        DWORD packetsSent = 0;
        DWORD octetsSent = 0;
    };

    class ReceiverReport : public PObject
    {
      PCLASSINFO(ReceiverReport, PObject)

      public:
        void PrintOn(std::ostream & strm) const override;

        DWORD sourceIdentifier = 0;
        DWORD fractionLost = 0;
        DWORD totalLost = 0;
        DWORD lastSequenceNumber = 0;
        DWORD jitter = 0;
        PTimeInterval lastTimestamp;
        PTimeInterval delay;
    };
    typedef PArray<ReceiverReport> ReceiverReportArray;

    class SourceDescription : public PObject
    {
      PCLASSINFO(SourceDescription, PObject)

      public:
        explicit SourceDescription(DWORD source = 0) : sourceIdentifier(source) { }
        void PrintOn(std::ostream & strm) const override;

        DWORD sourceIdentifier;
        POrdinalToString items;
    };
    typedef PArray<SourceDescription> SourceDescriptionArray;

    // Only the low 8 bits of the identifier are kept. Times come from the
    // clock, which must outlive the session.
    RTP_Session(unsigned sessionID, RTP_UserData * userData = nullptr, bool autoDeleteUserData = true,
                ServiceClock & clock = ServiceClock::System());
    ~RTP_Session() override;

    // Owned user data is deleted when replaced and with the session.
    void SetUserData(RTP_UserData * userData, bool autoDeleteUserData = true);
    RTP_UserData * GetUserData() const { return m_userData; }

    // Both delays 0 remove the jitter buffer; otherwise it is made or
    // resized. Delays in timestamp units; time units per millisecond.
    void SetJitterBufferSize(unsigned minJitterDelay, unsigned maxJitterDelay,
                             unsigned timeUnits = 8, PINDEX stackSize = 30000);
    DWORD GetJitterBufferDiscards() const;
    DWORD GetPacketsTooLate() const;
    bool HasJitterBuffer() const { return m_jitter != nullptr; }
    // The payload type of received telephone events (-1: none), which the
    // jitter buffer hands out as they arrive instead of by timestamp.
    void SetEventPayloadType(int payloadType) { m_eventPayloadType = payloadType; }
    int GetEventPayloadType() const { return m_eventPayloadType; }

    // The reader's entry: through the jitter buffer when there is one. False
    // once the session is closing or the transport failed.
    bool ReadBufferedData(DWORD timestamp, RTP_DataFrame & frame);

    // False without a record or sockets to apply it to.
    virtual bool ModifyQOS(RTP_QOS * qos);
    // The transport's blocking read: answers one accepted data frame.
    virtual bool ReadData(RTP_DataFrame & frame) = 0;
    virtual bool WriteData(RTP_DataFrame & frame) = 0;
    virtual bool WriteControl(RTP_ControlFrame & frame) = 0;
    // Sends a report when the report timer has run out; false when sending
    // it failed.
    virtual bool SendReport();
    // Shuts down reading (true) or writing (false); Reopen undoes it.
    virtual void Close(bool reading) = 0;
    virtual void Reopen(bool reading) = 0;
    virtual PString GetLocalHostName() = 0;

    virtual SendReceiveStatus OnSendData(RTP_DataFrame & frame);
    virtual SendReceiveStatus OnSendControl(RTP_ControlFrame & frame, PINDEX & length);
    virtual SendReceiveStatus OnReceiveData(const RTP_DataFrame & frame);
    // Walks a received compound (the frame's whole array) packet by packet;
    // one that fails the validity checks is ignored whole and counted.
    virtual SendReceiveStatus OnReceiveControl(RTP_ControlFrame & frame);
    virtual void OnRxSenderReport(const SenderReport & sender, const ReceiverReportArray & reports);
    virtual void OnRxReceiverReport(DWORD source, const ReceiverReportArray & reports);
    virtual void OnRxSourceDescription(const SourceDescriptionArray & descriptions);
    virtual void OnRxGoodbye(const PDWORDArray & sources, const PString & reason);
    virtual void OnRxApplDefined(const PString & type, unsigned subtype, DWORD source,
                                 const BYTE * data, PINDEX size);
    // Sends "session ending" (after an empty receiver report, which opens
    // every compound) once data or a report has been sent.
    virtual bool SendBYE();

    unsigned GetSessionID() const { return m_sessionID; }
    const PString & GetCanonicalName() const { return m_canonicalName; }
    void SetCanonicalName(const PString & name) { m_canonicalName = name; }
    const PString & GetToolName() const { return m_toolName; }
    DWORD GetSyncSourceOut() const { return m_syncSourceOut; }
    DWORD GetSyncSourceIn() const { return m_syncSourceIn; }
    WORD GetLastSentSequenceNumber() const { return m_lastSentSequenceNumber; }
    WORD GetExpectedSequenceNumber() const { return m_expectedSequenceNumber; }

    DWORD GetPacketsSent() const { return m_packetsSent; }
    DWORD GetRtcpPacketsSent() const { return m_rtcpPacketsSent; }
    DWORD GetOctetsSent() const { return m_octetsSent; }
    DWORD GetPacketsReceived() const { return m_packetsReceived; }
    DWORD GetOctetsReceived() const { return m_octetsReceived; }
    DWORD GetPacketsLost() const { return m_packetsLost; }
    DWORD GetPacketsOutOfOrder() const { return m_packetsOutOfOrder; }
    DWORD GetAverageSendTime() const { return m_averageSendTime; }
    DWORD GetMaximumSendTime() const { return m_maximumSendTime; }
    DWORD GetMinimumSendTime() const { return m_minimumSendTime; }
    DWORD GetAverageReceiveTime() const { return m_averageReceiveTime; }
    DWORD GetMaximumReceiveTime() const { return m_maximumReceiveTime; }
    DWORD GetMinimumReceiveTime() const { return m_minimumReceiveTime; }
    // In 1/16 of an 8 kHz timestamp unit.
    DWORD GetJitterLevel() const { return m_jitterLevel; }
    DWORD GetMaximumJitterLevel() const { return m_maximumJitterLevel; }

    // Received input dropped unused, counted as it happens (readable from
    // any thread): datagrams on either port too large for the read buffer;
    // data packets that are malformed (another version, shorter than their
    // header, a padding count of 0 or beyond the payload); RTCP compounds
    // that fail the receivers' validity checks, each dropped whole.
    DWORD GetOversizedDatagrams() const { return m_oversizedDatagrams; }
    DWORD GetInvalidDataPackets() const { return m_invalidDataPackets; }
    DWORD GetInvalidControlPackets() const { return m_invalidControlPackets; }

    ServiceClock & GetClock() const { return m_clock; }

  protected:
    // For the transport's destructor, once reading is shut down: the jitter
    // buffer's thread reads through the transport. Waits up to 10 s.
    void WaitForJitterBufferThread();

    // The first data packet sent or received, at trace level 2.
    static void TraceFirstPacket(const char * what, const RTP_DataFrame & frame);
    // Fills a 24-byte report block about the incoming source.
    void AddReceiverReport(BYTE * block);
    // Counts one packet's interarrival gap into the interval's sums.
    static void AddGap(DWORD gap, DWORD & sum, DWORD & maximum, DWORD & minimum, DWORD & count);
    // Closes the interval's sums into the averages; true when it completed.
    static bool CloseInterval(DWORD interval, DWORD & count, DWORD & sum, DWORD & maximum, DWORD & minimum,
                              DWORD & average, DWORD & maximumOut, DWORD & minimumOut);
    DWORD ElapsedSince(const PTimeInterval & then, const PTimeInterval & now) const;
    void ResynchroniseSequence(WORD sequenceNumber, DWORD timestamp);
    static void ReadReceiverReports(ReceiverReportArray & reports, const BYTE * blocks,
                                    unsigned count, PINDEX room);

    ServiceClock & m_clock;
    unsigned m_sessionID;
    PString m_canonicalName;
    PString m_toolName;
    RTP_UserData * m_userData;
    bool m_autoDeleteUserData;
    RTP_JitterBuffer * m_jitter;
    std::atomic<int> m_eventPayloadType;
    bool m_ignoreOutOfOrderPackets;
    DWORD m_syncSourceOut;
    DWORD m_syncSourceIn;
    PTimeInterval m_reportTimeInterval;
    DWORD m_txStatisticsInterval;
    DWORD m_rxStatisticsInterval;
    WORD m_lastSentSequenceNumber;
    WORD m_expectedSequenceNumber;
    DWORD m_lastSentTimestamp;
    PTimeInterval m_lastSentPacketTime;
    PTimeInterval m_lastReceivedPacketTime;
    WORD m_lastRRSequenceNumber;
    int m_consecutiveOutOfOrderPackets;

    DWORD m_packetsSent;
    DWORD m_rtcpPacketsSent;
    DWORD m_octetsSent;
    DWORD m_packetsReceived;
    DWORD m_octetsReceived;
    DWORD m_packetsLost;
    DWORD m_packetsOutOfOrder;
    DWORD m_averageSendTime;
    DWORD m_maximumSendTime;
    DWORD m_minimumSendTime;
    DWORD m_averageReceiveTime;
    DWORD m_maximumReceiveTime;
    DWORD m_minimumReceiveTime;
    DWORD m_jitterLevel;
    DWORD m_maximumJitterLevel;

    DWORD m_txStatisticsCount;
    DWORD m_rxStatisticsCount;
    DWORD m_sendTimeAccumulator;
    DWORD m_maximumSendTimeAccumulator;
    DWORD m_minimumSendTimeAccumulator;
    DWORD m_receiveTimeAccumulator;
    DWORD m_maximumReceiveTimeAccumulator;
    DWORD m_minimumReceiveTimeAccumulator;
    DWORD m_packetsLostSinceLastRR;
    int m_lastTransitTime;

    std::atomic<DWORD> m_oversizedDatagrams;
    std::atomic<DWORD> m_invalidDataPackets;
    std::atomic<DWORD> m_invalidControlPackets;

    PCriticalSection m_reportMutex;
    PTimer m_reportTimer;
};


// Statistics and report callbacks of a session's owner; all do nothing here.
// They run on the thread that sent or received the packet.
class RTP_UserData : public PObject
{
  PCLASSINFO(RTP_UserData, PObject)

  public:
    // After the first packet and after every completed statistics interval.
    virtual void OnTxStatistics(const RTP_Session & session) const;
    virtual void OnRxStatistics(const RTP_Session & session) const;
    virtual void OnRxSenderReport(const RTP_Session & session, const RTP_Session::SenderReport & sender,
                                  const RTP_Session::ReceiverReportArray & reports) const;
    virtual void OnRxReceiverReport(const RTP_Session & session, DWORD source,
                                    const RTP_Session::ReceiverReportArray & reports) const;
};
