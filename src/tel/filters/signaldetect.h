// Tells, once per connection, that the incoming voice stream carries a
// signal above a threshold: the phone stops its local ring-back then. A
// filter of the loudspeaker patch; frames pass unchanged.
#pragma once

#include "pbase/core/notifier.h"
#include "tel/rtp/RTP_DataFrame.h"

// Who hears of the signal: the local sound connection, which passes it on
// through its endpoint to the call manager.
class TelAudioSignalListener
{
  public:
    virtual ~TelAudioSignalListener() = default;
    virtual void OnAudioSignalDetected() = 0;
};

class TelSignalDetector : public PObject
{
  PCLASSINFO(TelSignalDetector, PObject)

  public:
    // threshold: a level of 0 (silence) to 127 (full scale) that a frame
    // must exceed. The connection is not owned.
    TelSignalDetector(TelAudioSignalListener & connection, unsigned threshold);
    ~TelSignalDetector() override;

    TelSignalDetector(const TelSignalDetector &) = delete;
    TelSignalDetector & operator=(const TelSignalDetector &) = delete;

    const PNotifier & GetReceiveHandler() const { return receiveHandler; }
    bool IsDetected() const { return detected; }

    PDECLARE_NOTIFIER(RTP_DataFrame, TelSignalDetector, ReceivedPacket);

  private:
    PNotifier receiveHandler;
    unsigned threshold;
    bool detected;
    TelAudioSignalListener & connection;
};
