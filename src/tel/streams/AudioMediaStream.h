// A raw media stream over a sound channel: its data size also sets the
// channel's buffers, and its blocking device paces the patch.
#pragma once

#include "pbase/audio/sound.h"
#include "tel/streams/RawMediaStream.h"

class TelAudioMediaStream : public TelRawMediaStream
{
  PCLASSINFO(TelAudioMediaStream, TelRawMediaStream)

  public:
    TelAudioMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource,
                        PINDEX bufferCount, PSoundChannel * channel);

    // The size with the stream's buffer count.
    bool SetDataSize(PINDEX dataSize) override;
    bool IsSynchronous() const override;

    // The data size, then the sound channel's buffers, whose answer is
    // returned.
    virtual bool SetBuffers(PINDEX size, PINDEX count);

  protected:
    PINDEX m_soundChannelBuffers;
};
