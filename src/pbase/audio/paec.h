// Acoustic echo cancellation between the two directions of the local audio.
// The loudspeaker side hands over every buffer of remote audio it plays
// (Send); it is queued, stamped with its time, as the far-end reference.
// The microphone side hands over every buffer it records (Receive); far-end
// audio is taken from the queue in step with it, 10 ms at a time, the codec
// engine's canceller removes its echo, and the result replaces the
// microphone audio. The far-end audio used is kept between a minimum and a
// maximum age: the delay from the loudspeaker back into the microphone.
// Audio is 16-bit linear PCM; Send and Receive run on two threads at once.
#pragma once

#include "pbase/audio/aecengine.h"
#include "pbase/core/array.h"
#include "pbase/core/string/objlist.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/timeinterval.h"

#include <atomic>

// One queued far-end buffer.
class PAecFrame : public PObject
{
  PCLASSINFO(PAecFrame, PObject)

  public:
    PAecFrame() : position(0) { }

    PINDEX position;       // bytes already used
    PBYTEArray data;
    PTimeInterval time;    // tick at which it was queued
};


class PAec : public PObject
{
  PCLASSINFO(PAec, PObject)

  public:
    // The clock that stamps and ages far-end audio.
    typedef PTimeInterval (*TickFunction)();

    enum
    {
      FrameDuration = 10,          // ms per frame handed to the engine
      EngineFrameSamples = 80,     // samples per engine call
      EchoTail = 200,              // ms
      DefaultMinBufferTime = 80,   // ms
      DefaultMaxBufferTime = 160   // ms
    };

    // The first canceller made with an engine bound selects the engine's
    // processor copies, once per process. The engine itself is set up by
    // the first Receive.
    explicit PAec(TickFunction tick = nullptr);
    ~PAec() override;

    PAec(const PAec &) = delete;
    PAec & operator=(const PAec &) = delete;

    // 8000 or 16000 Hz; false for any other rate. A change releases the
    // engine, which the next Receive sets up again at the new rate.
    bool SetClockRate(unsigned rate);

    // Minimum and maximum age of far-end audio in ms: 0 and 0 restore 80
    // and 160; otherwise both at least 1 and the minimum below the maximum,
    // else false with nothing changed.
    bool SetBufferTime(int minimum, int maximum);

    // Queues a buffer of far-end audio.
    void Send(const BYTE * buffer, PINDEX length);

    // Cancels the echo in a buffer of near-end audio, in place, whole 10 ms
    // frames from its start. The buffer passes unchanged while there is no
    // engine or no far-end audio of the right age; frames past the end of
    // the far-end audio stay unchanged.
    void Receive(BYTE * buffer, PINDEX length);

    // Releases the engine's memory; the next Receive sets it up again.
    void FreeCanceller();

    unsigned GetClockRate() const { return clockRate; }
    PInt64 GetMinBufferTime() const { return minBufferTime; }
    PInt64 GetMaxBufferTime() const { return maxBufferTime; }

  private:
    // Under the canceller lock, while there is no engine handle.
    void Initialise();
    // Frees what a set-up allocated, back to no handle.
    void ReleaseMemory();
    // Under the queue lock: moves far-end frames older than the maximum
    // buffer time to the free pool.
    void DropExpiredFrames();
    // Fills the far buffer from the queue; false when the queue ran dry.
    bool FillFarBuffer();
    // Cancels one 10 ms frame in place through the engine, in engine frames.
    void ProcessFrame(BYTE * frame);

    PTimeInterval Now() const { return tick(); }

    TickFunction tick;

    PCriticalSection cancellerLock;
    const PAecEngine * engine;   // the engine the current set-up came from
    EcInfo engineInfo;
    int32_t bankCount;
    EcMemoryBank * banks;
    EcHandle handle;
    BYTE * farBuffer;
    BYTE * nearBuffer;
    BYTE * outputBuffer;
    unsigned frameBytes;
    std::atomic<unsigned> clockRate;

    // Read by both threads without a lock.
    std::atomic<PInt64> minBufferTime;
    std::atomic<PInt64> maxBufferTime;
    std::atomic<bool> farEndStarted;

    PCriticalSection queueLock;
    PQueue<PAecFrame> farEndQueue;
    PQueue<PAecFrame> freePool;
    PAecFrame * currentFarFrame;   // only Receive and the destructor touch it
};
