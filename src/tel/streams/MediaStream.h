// One end of a media path: a source stream produces RTP packets, a sink
// stream consumes them. A media patch joins one source to its sinks and runs
// the thread that moves the packets. Streams that really work on bytes turn
// them into packets and back, keeping timestamp and marker running, checking
// payload types and filling timestamp gaps.
#pragma once

#include "pbase/core/collections/safeobject.h"
#include "pbase/core/notifier.h"
#include "tel/MediaCommand.h"
#include "tel/MediaFormat.h"
#include "tel/rtp/RTP_DataFrame.h"

class TelMediaPatch;

class TelMediaStream : public PSafeObject
{
  PCLASSINFO(TelMediaStream, PSafeObject)

  public:
    TelMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource);
    ~TelMediaStream() override;

    // "<class>-Source-<format>" or "<class>-Sink-<format>".
    void PrintOn(std::ostream & strm) const override;

    virtual TelMediaFormat GetMediaFormat() const;

    // Handed to the patch (from the sink or source side); false without one.
    virtual bool UpdateMediaFormat(const TelMediaFormat & mediaFormat);
    virtual bool ExecuteCommand(const TelMediaCommand & command);
    virtual void SetCommandNotifier(const PNotifier & notifier);

    virtual bool Open();
    // Opens the stream and starts its patch's thread, when it has a patch.
    virtual bool Start();
    // False when not open. A sink leaves its patch; a source closes it.
    virtual bool Close();

    // Every frame in order; false at the first failure.
    virtual bool WritePackets(RTP_DataFrameList & packets);

    // The packet and data forms are written in terms of each other; every
    // concrete stream overrides one of each pair.
    virtual bool ReadPacket(RTP_DataFrame & packet);
    virtual bool WritePacket(RTP_DataFrame & packet);
    virtual bool ReadData(BYTE * data, PINDEX size, PINDEX & length);
    // A null data pointer with length 0 asks for one piece of silence.
    virtual bool WriteData(const BYTE * data, PINDEX length, PINDEX & written);

    // False for sizes of 0 or less, which change nothing.
    virtual bool SetDataSize(PINDEX dataSize);

    // True when reads or writes block on a device that paces the patch.
    virtual bool IsSynchronous() const = 0;
    virtual bool RequiresPatchThread() const;
    virtual void EnableJitterBuffer();
    // Frames the stream's jitter buffer has thrown away.
    virtual DWORD GetJitterBufferDiscards() const;

    void SetPatch(TelMediaPatch * patch);
    PSafePtr<TelMediaPatch> GetPatch() const;

    bool IsSource() const { return m_isSource; }
    bool IsOpen() const { return m_isOpen; }
    PINDEX GetDataSize() const { return m_defaultDataSize; }
    unsigned GetSessionID() const { return m_sessionID; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }
    // The timestamp of the next packet read, or expected next by a sink.
    DWORD GetTimestamp() const { return m_timestamp; }

    // RTP timestamp units covered by that many bytes of the format, in whole
    // frames (or 10 ms steps for frames longer than 10 ms).
    static unsigned CalculateTimestampUnits(PINDEX bytes, const TelMediaFormat & mediaFormat);

  protected:
    // Writes silence for the gap between the expected timestamp and the
    // frame's, excusing what the patch source's jitter buffer threw away.
    bool FillTimestampGap(DWORD expected, DWORD frameTimestamp);
    // Payload-type check of a written packet: false when it is to be
    // treated as empty.
    bool AcceptPayloadType(int payloadType);
    // One silence write; advances the timestamp by what it covered.
    bool WriteSilence(DWORD frameTimestamp);

    TelMediaFormat m_mediaFormat;
    unsigned m_sessionID;
    bool m_paused;
    bool m_isSource;
    bool m_isOpen;
    PINDEX m_defaultDataSize;
    DWORD m_timestamp;
    bool m_marker;
    unsigned m_mismatchedPayloadTypes;
    unsigned m_overrunsAccounted;
    int m_lastPacketSpan;
    PSafePtr<TelMediaPatch> m_patch;
    mutable PCriticalSection m_patchMutex;
    PNotifier m_commandNotifier;
    bool m_hasWritten;
};


// A stream that carries nothing: every read and write fails, and it needs no
// patch thread.
class TelNullMediaStream : public TelMediaStream
{
  PCLASSINFO(TelNullMediaStream, TelMediaStream)

  public:
    TelNullMediaStream(const TelMediaFormat & mediaFormat, unsigned sessionID, bool isSource);

    bool ReadData(BYTE * data, PINDEX size, PINDEX & length) override;
    bool WriteData(const BYTE * data, PINDEX length, PINDEX & written) override;
    bool IsSynchronous() const override;
    bool RequiresPatchThread() const override;
};
