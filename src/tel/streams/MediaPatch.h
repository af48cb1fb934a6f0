// Moves the media of one direction from a source stream to its sink streams
// on a thread of its own ("Media Patch:%x"): reads the source, runs the
// filters, converts into each sink's format through at most two transcoders
// and writes the sinks.
#pragma once

#include "pbase/core/collections/safecoll.h"
#include "pbase/core/thread/thread.h"
#include "tel/codec/Transcoder.h"
#include "tel/streams/MediaStream.h"

#include <atomic>
#include <vector>

class TelMediaPatch : public PSafeObject
{
  PCLASSINFO(TelMediaPatch, PSafeObject)

  public:
    // One sink stream with the transcoders into its format.
    class Sink : public PSafeObject
    {
      PCLASSINFO(Sink, PSafeObject)

      public:
        Sink(TelMediaPatch & patch, TelMediaStream * stream);

        bool UpdateMediaFormat(const TelMediaFormat & mediaFormat);
        bool ExecuteCommand(const TelMediaCommand & command);
        void SetCommandNotifier(const PNotifier & notifier);

        // Converts and writes one frame; false for good once a write failed.
        bool WriteFrame(RTP_DataFrame & sourceFrame);

        // The format written to the stream: the last codec's output, or
        // empty without codecs.
        TelMediaFormat GetOutputFormat() const;

        TelMediaPatch & patch;
        PSafePtr<TelMediaStream> stream;
        PSafePtr<TelTranscoder> primaryCodec;
        PSafePtr<TelTranscoder> secondaryCodec;
        RTP_DataFrameList intermediateFrames;
        RTP_DataFrameList finalFrames;
        bool writeSuccessful;
    };

    // A notifier run on the frames of its stage's format (every format when
    // the stage is empty). It is called with the frame and, as extra value,
    // a handle to the frame's continue flag: StopFrame(handle) clears it. A
    // handle, not the flag's address, which would not fit an int everywhere.
    class Filter : public PSafeObject
    {
      PCLASSINFO(Filter, PSafeObject)

      public:
        Filter(const PNotifier & notifier, const TelMediaFormat & stage);

        PNotifier notifier;
        TelMediaFormat stage;
    };

    explicit TelMediaPatch(TelMediaStream & source);
    ~TelMediaPatch() override;

    // "Patch:" and the address.
    void PrintOn(std::ostream & strm) const override;

    PSafePtr<TelMediaStream> GetSource() const;

    // Adds the stream with the transcoders it needs and settles the data
    // sizes of both ends; false when no transcoder path exists or the stream
    // refuses the size.
    bool AddSink(TelMediaStream * stream,
                 const RTP_DataFrame::PayloadMapType & payloadMap = RTP_DataFrame::PayloadMapType());
    void RemoveSink(TelMediaStream * stream);

    // A filter equal in notifier and stage to one already there is not
    // added twice.
    void AddFilter(const PNotifier & notifier, const TelMediaFormat & stage = TelMediaFormat());
    // Filters of what a raw sink stream has written to its device.
    void AddWrittenFilter(const PNotifier & notifier, const TelMediaFormat & stage = TelMediaFormat());
    // Takes the notifier out of both kinds of filters, whatever its stage;
    // returns once a frame being filtered has passed it.
    void RemoveFilter(const PNotifier & notifier);

    // The output format of the sink's last codec; empty without codecs or
    // past the last sink.
    TelMediaFormat GetSinkFormat(PINDEX index = 0) const;
    PINDEX GetSinkCount() const { return m_sinks.GetSize(); }

    virtual void Start();
    // Lets the source and every sink go, then waits up to 10 s for the
    // thread. Never from the patch thread.
    virtual void Close();

    // Run the filters of the stage on the frame; false when one stopped it.
    virtual bool FilterFrame(RTP_DataFrame & frame, const TelMediaFormat & mediaFormat);
    virtual bool FilterWrittenFrame(RTP_DataFrame & frame, const TelMediaFormat & mediaFormat);

    virtual bool UpdateMediaFormat(const TelMediaFormat & mediaFormat, bool fromSink);
    virtual bool ExecuteCommand(const TelMediaCommand & command, bool fromSink);
    virtual void SetCommandNotifier(const PNotifier & notifier, bool fromSink);

    // Clears the continue flag behind a filter's handle; a handle that names
    // no flag of the calling thread changes nothing.
    static void StopFrame(int handle);

    // True while the patch thread has not ended.
    bool IsThreadRunning() const;

  protected:
    PDECLARE_NOTIFIER(PThread, TelMediaPatch, PatchMain);

    static bool RunFilters(const PSafeList<Filter> & filters, RTP_DataFrame & frame,
                           const TelMediaFormat & mediaFormat);
    static void AddFilterTo(PSafeList<Filter> & filters, const PNotifier & notifier,
                            const TelMediaFormat & stage);
    static void RemoveFilterFrom(PSafeList<Filter> & filters, const PNotifier & notifier);
    // The transcoders of the path from the source to the sink's format.
    bool MakeCodecs(Sink & sink, const RTP_DataFrame::PayloadMapType & payloadMap, unsigned & framesPerPacket);
    // True when the source or one sink blocks on a device; switches on the
    // source's jitter buffer in that case.
    bool IsPathSynchronous();

    // The sinks in order, each with a reference.
    std::vector<PSafePtr<Sink>> SnapshotSinks() const;

    PSafePtr<TelMediaStream> m_source;
    PSafeList<Sink> m_sinks;
    std::atomic<bool> m_sinksChanged;  // the patch thread takes a new snapshot
    PSafeList<Filter> m_filters;
    PSafeList<Filter> m_writtenFilters;
    PThread * m_patchThread;
    mutable PCriticalSection m_patchThreadMutex;
};
