// The local sound leg of the phone: hands incoming and outgoing calls to the
// engine, never asks for a destination, numbers its legs "PCSS/<n>" within
// the run, and works the sound card in buffers of about 30 ms whatever frame
// size the media path asks for.
#pragma once

#include "tel/pcss/PCSSConnection.h"
#include "tel/pcss/PCSSEndPoint.h"
#include "tel/streams/AudioMediaStream.h"

#include <atomic>

class MyTelManager;

class MyPCSSEndPoint : public TelPCSSEndPoint
{
  PCLASSINFO(MyPCSSEndPoint, TelPCSSEndPoint)

  public:
    // Prefix "pc", three sound-channel buffers.
    explicit MyPCSSEndPoint(MyTelManager & engine);

    TelPCSSConnection * CreateConnection(TelCall & call, const PString & playDevice, const PString & recordDevice,
                                         void * userData) override;
    PString OnGetDestination(const TelPCSSConnection & connection) override;
    bool OnShowIncoming(const TelPCSSConnection & connection) override;
    bool OnShowOutgoing(const TelPCSSConnection & connection) override;

    // "PCSS/<n>", the first of the run numbered 1; any thread.
    PString GetNextToken();

  private:
    MyTelManager & engine;
    std::atomic<unsigned> connectionCount;
};

class MyPCSSConnection : public TelPCSSConnection
{
  PCLASSINFO(MyPCSSConnection, TelPCSSConnection)

  public:
    MyPCSSConnection(TelCall & call, TelPCSSEndPoint & endpoint, const PString & playDevice,
                     const PString & recordDevice);

    // Audio (session 1) only.
    TelMediaStream * CreateMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID,
                                       bool isSource) override;
};

class MyAudioMediaStream : public TelAudioMediaStream
{
  PCLASSINFO(MyAudioMediaStream, TelAudioMediaStream)

  public:
    using TelAudioMediaStream::TelAudioMediaStream;

    // Frames of the given size with the media path; sound-card buffers of
    // about 30 ms, twice as many for playing.
    bool SetDataSize(PINDEX dataSize) override;
};
