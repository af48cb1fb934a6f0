// The call leg of the local user: its streams play the remote party on the
// sound card and record the microphone, with the local filters on the two
// patches (silence detector and echo canceller on the microphone; tones
// generator, signal detector and the echo reference on the loudspeaker). Its
// events reach the user through the local sound endpoint's hooks.
#pragma once

#include "pbase/audio/sound.h"
#include "tel/connection.h"

class TelPCSSEndPoint;

class TelPCSSConnection : public TelConnection
{
  PCLASSINFO(TelPCSSConnection, TelConnection)

  public:
    TelPCSSConnection(TelCall & call, TelPCSSEndPoint & endpoint, const PString & playDevice,
                      const PString & recordDevice);
    ~TelPCSSConnection() override;

    bool SetUpConnection() override;
    bool SetAlerting(const PString & calleeName, bool withMedia) override;
    bool SetConnected() override;
    PString GetDestinationAddress() override;
    TelMediaFormatList GetMediaFormats() const override;
    TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                       bool isSource) override;
    void OnPatchMediaStream(bool isSource, TelMediaPatch & patch) override;
    bool SetAudioVolume(bool source, unsigned percentage) override;
    int GetAudioSignalLevel(bool source) override;
    // Shown to the local user, not sent anywhere.
    bool SendUserInputString(const PString & value) override;

    // The local user answers an incoming call.
    virtual void AcceptIncoming();
    virtual PSoundChannel * CreateSoundChannel(const TelMediaFormat & mediaFormat, bool isSource);

    const PString & GetSoundChannelPlayDevice() const { return soundChannelPlayDevice; }
    const PString & GetSoundChannelRecordDevice() const { return soundChannelRecordDevice; }
    unsigned GetSoundChannelBuffers() const { return soundChannelBuffers; }

    TelSilenceDetector * GetSilenceDetector() const { return silenceDetector; }
    TelEchoCanceler * GetEchoCanceler() const { return echoCanceler; }
    TelTonesGenerator * GetTonesGenerator() const { return tonesGenerator; }
    TelSignalDetector * GetSignalDetector() const { return signalDetector; }

  protected:
    TelPCSSEndPoint & endpoint;
    PString soundChannelPlayDevice;
    PString soundChannelRecordDevice;
    unsigned soundChannelBuffers;
};
