// The endpoint of the local user: its connections play the call on a sound
// card and record the microphone. It knows the default devices, checks device
// names against the sound system's lists, makes one connection per device
// pair and opens the sound channels of their streams. What the user sees (the
// destination asked for, incoming and ringing calls) is left to a subclass.
#pragma once

#include "pbase/audio/sound.h"
#include "tel/endpoint.h"

class TelPCSSConnection;

class TelPCSSEndPoint : public TelEndPoint
{
  PCLASSINFO(TelPCSSEndPoint, TelEndPoint)

  public:
    TelPCSSEndPoint(TelManager & manager, const char * prefix = "pc");
    ~TelPCSSEndPoint() override;

    bool MakeConnection(TelCall & call, const PString & remoteParty, void * userData = nullptr) override;
    // "PCM-16" and the two wide-band linear formats.
    TelMediaFormatList GetMediaFormats() const override;

    virtual TelPCSSConnection * CreateConnection(TelCall & call, const PString & playDevice,
                                                 const PString & recordDevice, void * userData);
    // An opened channel of the connection's device for the direction, or null.
    virtual PSoundChannel * CreateSoundChannel(const TelPCSSConnection & connection,
                                               const TelMediaFormat & mediaFormat, bool isSource);
    virtual PString OnGetDestination(const TelPCSSConnection & connection) = 0;
    virtual bool OnShowIncoming(const TelPCSSConnection & connection) = 0;
    virtual void AcceptIncomingConnection(const PString & token);
    virtual bool OnShowOutgoing(const TelPCSSConnection & connection) = 0;
    virtual bool OnShowUserInput(const TelPCSSConnection & connection, const PString & value);
    virtual void OnPatchMediaStream(const TelPCSSConnection & connection, bool isSource, TelMediaPatch & patch);
    // "#n" names the n-th device of the direction (from 1); false and no
    // change for a name the sound system does not list.
    virtual bool SetSoundChannelPlayDevice(const PString & name);
    virtual bool SetSoundChannelRecordDevice(const PString & name);

    PSafePtr<TelPCSSConnection> GetConnectionWithLock(const PString & token, PSafeLockMode mode = ModeReadWrite) const;

    // Any thread: the devices may change while calls are set up.
    PString GetSoundChannelPlayDevice() const;
    PString GetSoundChannelRecordDevice() const;
    unsigned GetSoundChannelBufferDepth() const { return soundChannelBuffers; }
    void SetSoundChannelBufferDepth(unsigned depth) { soundChannelBuffers = depth; }

    // The token of a local connection: the play device, and "\" and the
    // record device when they differ.
    static PString MakePCSSToken(const PString & playDevice, const PString & recordDevice);

  protected:
    static bool SetDeviceName(const PString & name, PSoundChannel::Direction direction, PString & result);

    mutable PCriticalSection deviceMutex;   // the two device names
    PString soundChannelPlayDevice;
    PString soundChannelRecordDevice;
    unsigned soundChannelBuffers;
};
