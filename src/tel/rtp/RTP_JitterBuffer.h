// The adaptive jitter buffer between an RTP session's network reads and the
// player: a thread ("RTP Jitter:%x") reads packets as they arrive and keeps
// them ordered by timestamp; the player takes the oldest once per frame
// period, or an empty frame while the buffer fills or waits. The delay grows
// with the jitter seen and shrinks slowly, within the minimum and maximum.
// Telephone events (the session's event payload type) bypass the timestamp
// order: every packet of an event carries the event's start timestamp, so
// its later packets would look late and be shed with stale audio, losing the
// digit. They are handed out in arrival order, ahead of the audio.
// Delays and times are in RTP timestamp units.
#pragma once

#include "pbase/core/thread/thread.h"
#include "pbase/core/timeinterval.h"
#include "tel/rtp/RTP_DataFrame.h"

#include <ostream>

class RTP_Session;

// The first samples in and out, for a diagnostic dump.
class RTP_JitterBufferAnalyser : public PObject
{
  PCLASSINFO(RTP_JitterBufferAnalyser, PObject)

  public:
    explicit RTP_JitterBufferAnalyser(const PTimeInterval & now);

    void In(const PTimeInterval & now, DWORD timestamp, int depth, const char * mode);
    // A timestamp of 0 records the previous record's timestamp.
    void Out(const PTimeInterval & now, DWORD timestamp, int depth, const char * mode);

    void PrintOn(std::ostream & strm) const override;

    enum { MaxSamples = 1000 };

    struct Info
    {
      PTimeInterval tick;
      DWORD time = 0;
      int depth = 0;
      const char * extra = "";
    };

    PINDEX GetInCount() const { return m_inPos; }
    PINDEX GetOutCount() const { return m_outPos; }

  private:
    Info m_in[MaxSamples];
    PINDEX m_inPos;
    Info m_out[MaxSamples];
    PINDEX m_outPos;
};


class RTP_JitterBuffer : public PThread
{
  PCLASSINFO(RTP_JitterBuffer, PThread)

  public:
    // Allocates every entry and starts the reading thread.
    RTP_JitterBuffer(RTP_Session & session, unsigned minJitterDelay, unsigned maxJitterDelay,
                     unsigned timeUnits, PINDEX stackSize);
    // Waits up to 10 s for the reading thread, then frees everything.
    ~RTP_JitterBuffer() override;

    // New delays; restarts the reading thread when it has ended.
    void SetDelay(unsigned minJitterDelay, unsigned maxJitterDelay);

    // A private copy of the next frame in the frame, or an empty frame
    // (payload size 0); false once the reading thread has ended. The depth
    // counts every frame held, events included.
    virtual bool ReadData(DWORD timestamp, RTP_DataFrame & frame);

    DWORD GetPacketsTooLate() const;
    DWORD GetFramesDiscarded() const;
    unsigned GetCurrentJitterTime() const;
    unsigned GetTargetJitterTime() const;
    PINDEX GetBufferSize() const;
    int GetCurrentDepth() const;
    bool IsShuttingDown() const { return m_shuttingDown; }

  protected:
    void Main() override;

    class Entry : public RTP_DataFrame
    {
      public:
        Entry() : RTP_DataFrame(2048) { }
        Entry * next = nullptr;
        Entry * prev = nullptr;
        PTimeInterval tick;
    };

    // Under the lock: an entry to read into, sacrificing the oldest frame
    // when the pool is empty; null when there is none at all.
    Entry * TakeEntryToRead();
    void InsertByTimestamp(Entry * entry);
    void PushFree(Entry * entry);
    // The oldest frame taken out of the jitter list; null when empty.
    Entry * PopOldest();
    void QueueEvent(Entry * entry);
    // The first event taken out of the event queue; null when empty.
    Entry * PopEvent();
    // The current write frame copied into the frame.
    void CopyWriteFrame(RTP_DataFrame & frame) const;
    // The aged test of pre-buffering and talk-burst starts.
    bool YoungerThanHalfJitter(const Entry & entry, const PTimeInterval & now) const;
    void StartMeasurementPeriod(const PTimeInterval & now);
    void MeasureJitter(const Entry & frame, const PTimeInterval & now);
    // Sheds frames the newest has outrun; false when the hand-out is to
    // follow at once (before the first frame was handed out).
    bool HandleLengthExceeded(DWORD newestTimestamp, const PTimeInterval & now);
    void DecreaseTarget(const PTimeInterval & now);
    static void DeleteList(Entry * first);

    RTP_Session & m_session;
    PINDEX m_bufferSize;
    unsigned m_minJitterTime;
    unsigned m_maxJitterTime;
    unsigned m_maxConsecutiveMarkerBits;
    unsigned m_timeUnits;
    int m_currentDepth;
    unsigned m_currentJitterTime;
    DWORD m_packetsTooLate;
    DWORD m_framesDiscarded;
    unsigned m_bufferOverruns;
    unsigned m_consecutiveMarkerBits;
    PTimeInterval m_earlyPacketPeriodStart;
    DWORD m_lastWriteTimestamp;
    PTimeInterval m_lastWriteTick;
    unsigned m_jitterCalc;
    unsigned m_targetJitterTime;
    unsigned m_jitterCalcPacketCount;
    Entry * m_oldestFrame;
    Entry * m_newestFrame;
    Entry * m_freeFrames;
    Entry * m_firstEvent;
    Entry * m_lastEvent;
    Entry * m_currentWriteFrame;
    mutable PCriticalSection m_bufferMutex;
    volatile bool m_shuttingDown;
    bool m_preBuffering;
    bool m_doneFirstWrite;
    RTP_JitterBufferAnalyser * m_analyser;
};
