// A media stream over a byte channel (a sound channel in this system): reads
// fill whole buffers, writes pass through the loss concealer, and silence
// writes are filled with concealment audio. Keeps a running signal level.
#pragma once

#include "pbase/audio/lossconcealer.h"
#include "pbase/core/channel.h"
#include "tel/streams/MediaStream.h"

class TelRawMediaStream : public TelMediaStream
{
  PCLASSINFO(TelRawMediaStream, TelMediaStream)

  public:
    // The channel is deleted with its last safe reference (normally when
    // the stream goes).
    TelRawMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource,
                      PChannel * channel);
    ~TelRawMediaStream() override;

    bool ReadData(BYTE * data, PINDEX size, PINDEX & length) override;
    bool WriteData(const BYTE * data, PINDEX length, PINDEX & written) override;
    // Closes the stream, then the channel; the channel stays referenced.
    bool Close() override;

    // Reads until the buffer is full; false without a channel or when closed.
    virtual bool ReadSamples(PChannel * channel, BYTE * data, PINDEX size, PINDEX & length);
    // Writes the samples, or one 10 ms block of concealment audio for a null
    // buffer; the patch's written-data filters see each piece written.
    virtual bool WriteSamples(PChannel * channel, const BYTE * data, PINDEX length, PINDEX & written);

    // The mean magnitude of the samples since the last query, which enters
    // the next one as a single sample; 0xFFFFFFFF when there were none.
    virtual DWORD GetAverageSignalLevel();

    // The channel the stream reads or writes; null once closed.
    PSafePtr<PChannel> GetChannel() const;

  protected:
    void AddToLevel(const BYTE * data, PINDEX bytes);

    PSafePtr<PChannel> m_channel;
    mutable PCriticalSection m_channelMutex;
    PUInt64 m_levelSum;
    DWORD m_levelCount;
    LossConcealer m_lossConcealer;
};
