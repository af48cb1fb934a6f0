/*
 * Moves frames from one source stream to a set of sink streams on the patch's own thread. AddSink
 * decides for each sink whether frames pass straight through or through one or two transcoders,
 * and sets the data sizes of source and sink. PatchMain reads a frame, filters it at the source
 * format and hands it to a snapshot of the sinks. Each Sink converts the frame and filters it
 * again at each codec's output format before writing. Filters are notifiers tied to a format
 * stage; one can drop the current frame through StopFrame with the handle it was given. Close
 * removes filters and sinks and waits for the thread.
 */
#include "tel/streams/MediaPatch.h"

#include "pbase/core/timeinterval.h"
#include "pbase/core/trace.h"

#include <vector>

namespace {

// Payload bytes of each sink's codec output frames when they are made.
const PINDEX CodecFrameSize = 2048;
// How long Close waits for the patch thread.
const PTimeInterval ThreadEndWait(10000);
// The pause between passes of a patch that no device paces.
const PTimeInterval UnpacedPause(5);

// A filter pass running on this thread, linked to the one it runs inside; a
// filter's handle is its pass's depth. The passes live on the stack and the
// thread's own variable is a plain pointer: a thread-local object that owns
// heap memory is destroyed, with this toolchain, after its storage has been
// freed at thread end, and frees what it reads there a second time.
struct FilterPass
{
  // Starts true. StopFrame clears it, which ends RunFilters' loop and makes it return false.
  bool continueProcessing;
  // 1 for the outermost pass and one more for each nested one; notifiers receive it as their
  // handle.
  int depth;
  // The pass this one runs inside, or null. StopFrame walks this chain.
  FilterPass * outer;
};
// Null whenever no filter pass is running on this thread.
thread_local FilterPass * innermostPass = nullptr;

// Enters a pass for its scope.
class FilterPassScope
{
  public:
    // A pass started while another runs on this thread, as when a notifier filters a frame itself,
    // gets depth 2 and links to the outer pass.
    FilterPassScope() : pass{ true, innermostPass != nullptr ? innermostPass->depth + 1 : 1, innermostPass }
    {
      innermostPass = &pass;
    }
    // Restores the outer pass, so scopes must end in reverse order, which stack objects give.
    ~FilterPassScope() { innermostPass = pass.outer; }
    // A copy would leave innermostPass pointing at a pass that is not its own.
    FilterPassScope(const FilterPassScope &) = delete;
    FilterPassScope & operator=(const FilterPassScope &) = delete;

    FilterPass pass;
};

// Prints a format and its options as the sink traces show them.
struct FormatWithOptions
{
  // A reference, so it is only valid within the print expression it is made in.
  const TelMediaFormat & format;
};

std::ostream & operator<<(std::ostream & strm, const FormatWithOptions & shown)
{
  // Only these options are printed, in this order, and only those the format has.
  static const char * const names[] = {
    TelMediaFormat::NeedsJitterOption(), TelMediaFormat::MaxBitRateOption(),
    TelMediaFormat::MaxFrameSizeOption(), TelMediaFormat::FrameTimeOption(),
    TelMediaFormat::ClockRateOption(), TelMediaFormat::RxFramesPerPacketOption(),
    TelMediaFormat::TxFramesPerPacketOption()
  };
  strm << shown.format << '\n';
  for (const char * name : names) {
    if (const TelMediaOption * option = shown.format.FindOption(name))
      strm << "         " << option->GetName() << " = " << *option << '\n';
  }
  return strm;
}

// Conversions of the input size that fill the packet the sink format asks for.
unsigned CalculateFramesPerPacket(PINDEX inputBytes, const TelMediaFormat & sinkFormat)
{
  // A zero or unknown input size gives one frame.
  if (inputBytes <= 0)
    return 1;
  const unsigned input = static_cast<unsigned>(inputBytes);
  // Example: TxFramesPerPacket 3 and frame time 160 give packetBytes 960. An input of 320 then
  // gives 3 frames, and 400 also gives 3, since (960+399)/400 rounds up. Without the option,
  // packetBytes is 0 and the result is 1.
  const unsigned packetBytes = 2 * static_cast<unsigned>(sinkFormat.GetOptionInteger(TelMediaFormat::TxFramesPerPacketOption(), 0)) *
                               static_cast<unsigned>(sinkFormat.GetFrameTime());
  const unsigned frames = (packetBytes + input - 1) / input;
  return frames != 0 ? frames : 1;
}

void PrepareCodecFrames(RTP_DataFrameList & frames)
{
  // One frame of CodecFrameSize bytes, for the codecs to convert into.
  frames.Append(new RTP_DataFrame(CodecFrameSize));
}

} // namespace

TelMediaPatch::Sink::Sink(TelMediaPatch & owner, TelMediaStream * sinkStream)
  : patch(owner),
    stream(sinkStream),
    writeSuccessful(true)
{
  PrepareCodecFrames(intermediateFrames);
  PrepareCodecFrames(finalFrames);
}

// A format change goes to the last codec of the chain. A direct sink hands it to the stream.
bool TelMediaPatch::Sink::UpdateMediaFormat(const TelMediaFormat & mediaFormat)
{
  if (secondaryCodec != nullptr)
    return secondaryCodec->UpdateOutputFormat(mediaFormat);
  if (primaryCodec != nullptr)
    return primaryCodec->UpdateOutputFormat(mediaFormat);
  return stream->UpdateMediaFormat(mediaFormat);
}

// The primary's HandleCommand is evaluated first, so it is called even when the secondary has
// handled the command. The result is true if either one handled it.
bool TelMediaPatch::Sink::ExecuteCommand(const TelMediaCommand & command)
{
  bool handled = false;
  if (secondaryCodec != nullptr)
    handled = secondaryCodec->HandleCommand(command);
  if (primaryCodec != nullptr)
    handled = primaryCodec->HandleCommand(command) || handled;
  return handled;
}

void TelMediaPatch::Sink::SetCommandNotifier(const PNotifier & notifier)
{
  if (secondaryCodec != nullptr)
    secondaryCodec->SetCommandNotifier(notifier);
  if (primaryCodec != nullptr)
    primaryCodec->SetCommandNotifier(notifier);
}

// A direct sink has no codec output, so this is the empty format.
TelMediaFormat TelMediaPatch::Sink::GetOutputFormat() const
{
  if (secondaryCodec != nullptr)
    return secondaryCodec->GetOutputFormat();
  if (primaryCodec != nullptr)
    return primaryCodec->GetOutputFormat();
  return TelMediaFormat();
}

bool TelMediaPatch::Sink::WriteFrame(RTP_DataFrame & sourceFrame)
{
  // Set false only by a failed write, so once a write fails every later frame is refused here.
  if (!writeSuccessful)
    return false;

  if (primaryCodec != nullptr && sourceFrame.GetPayloadSize() == 0) {
    // A silent frame gives the codecs nothing to convert, but the filters of
    // the sink's format may still have something to send in its place
    // (telephone events while the microphone is silent).
    const TelMediaFormat outputFormat = GetOutputFormat();
    // Starts empty, with the output's payload type and the source timestamp. If the filters leave
    // it empty, the code below writes the empty source frame as it is.
    RTP_DataFrame filled(0);
    filled.SetPayloadType(outputFormat.GetPayloadType());
    filled.SetTimestamp(sourceFrame.GetTimestamp());
    patch.FilterFrame(filled, outputFormat);
    if (filled.GetPayloadSize() > 0) {
      writeSuccessful = stream->WritePacket(filled);
      return writeSuccessful;
    }
  }

  // Direct sinks, and empty frames, go to the stream unconverted.
  if (primaryCodec == nullptr || sourceFrame.GetPayloadSize() == 0) {
    writeSuccessful = stream->WritePacket(sourceFrame);
    return writeSuccessful;
  }

  // Unlike a failed write, a failed conversion leaves writeSuccessful set, so the next frame is
  // tried again.
  if (!primaryCodec->ConvertFrames(sourceFrame, intermediateFrames)) {
    PTRACE(1, patch << " Media conversion (primary) failed for " << sourceFrame);
    return false;
  }

  for (RTP_DataFrame & intermediate : intermediateFrames) {
    // Filters staged on the primary's output format see the intermediate frames here.
    patch.FilterFrame(intermediate, primaryCodec->GetOutputFormat());

    if (secondaryCodec == nullptr) {
      if (!stream->WritePacket(intermediate)) {
        writeSuccessful = false;
        return false;
      }
      // The source frame is shared with the sinks after this one in PatchMain's loop, so they see
      // the timestamp written here.
      sourceFrame.SetTimestamp(intermediate.GetTimestamp());
      continue;
    }

    if (!secondaryCodec->ConvertFrames(intermediate, finalFrames)) {
      PTRACE(1, patch << " Media conversion (secondary) failed for " << intermediate);
      return false;
    }
    // One intermediate frame may yield several final frames, and each one is filtered and written.
    for (RTP_DataFrame & final : finalFrames) {
      patch.FilterFrame(final, secondaryCodec->GetOutputFormat());
      if (!stream->WritePacket(final)) {
        writeSuccessful = false;
        return false;
      }
      sourceFrame.SetTimestamp(final.GetTimestamp());
    }
  }
  return true;
}


// An empty stage makes the filter run for every format (see RunFilters).
TelMediaPatch::Filter::Filter(const PNotifier & filterNotifier, const TelMediaFormat & filterStage)
  : notifier(filterNotifier),
    stage(filterStage)
{
}


TelMediaPatch::TelMediaPatch(TelMediaStream & source)
  : m_source(&source),
    m_sinksChanged(true),
    m_patchThread(nullptr)
{
  // The source points back at this patch, and Close clears that link.
  source.SetPatch(this);
}

TelMediaPatch::~TelMediaPatch()
{
  // Qualified, so this class's Close is the one that runs.
  TelMediaPatch::Close();
  PTRACE(3, *this << " destroyed");
}

void TelMediaPatch::PrintOn(std::ostream & strm) const
{
  strm << "Patch:" << static_cast<const void *>(this);
}

PSafePtr<TelMediaStream> TelMediaPatch::GetSource() const
{
  return m_source;
}

// Tries one transcoder from source to sink format, and failing that two through an intermediate
// format. The sink's data size becomes the last codec's output size times framesPerPacket; for
// example, 320 times 3 gives 960.
bool TelMediaPatch::MakeCodecs(Sink & sink, const RTP_DataFrame::PayloadMapType & payloadMap,
                               unsigned & framesPerPacket)
{
  TelMediaStream & stream = *sink.stream;
  TelMediaFormat sourceFormat = m_source->GetMediaFormat();
  TelMediaFormat sinkFormat = stream.GetMediaFormat();
  // Payload types at or above InternalPayloadType keep the framesPerPacket passed in (1 from
  // AddSink).
  const bool transported = sinkFormat.GetPayloadType() < TelMediaFormat::InternalPayloadType;

  TelTranscoder * primary = TelTranscoder::Create(sourceFormat, sinkFormat);
  if (primary != nullptr) {
    primary->SetAutoDelete();
    sink.primaryCodec = primary;
    primary->SetRTPPayloadMap(payloadMap);
    // The limit comes from the stream's data size before SetDataSize below changes it.
    primary->SetMaxOutputSize(stream.GetDataSize());

    const PINDEX outputSize = primary->GetOptimalDataFrameSize(false);
    if (transported)
      framesPerPacket = CalculateFramesPerPacket(primary->GetOptimalDataFrameSize(true), sinkFormat);
    if (!stream.SetDataSize(outputSize * framesPerPacket)) {
      PTRACE(2, *this << " Sink stream " << stream << " cannot support data size " << outputSize * framesPerPacket);
      return false;
    }
    PTRACE(3, *this << " Added media stream sink " << stream << " using transcoder " << *primary);
    return true;
  }

  TelMediaFormat intermediateFormat;
  if (!TelTranscoder::FindIntermediateFormat(sourceFormat, sinkFormat, intermediateFormat)) {
    PTRACE(2, *this << " Could find compatible media format for " << stream);
    return false;
  }

  // When a later step fails, the codecs already stored on the sink go with the sink that AddSink
  // drops.
  primary = TelTranscoder::Create(sourceFormat, intermediateFormat);
  if (primary == nullptr) {
    PTRACE(3, *this << " Failed to create transcode from " << sourceFormat << " to " << intermediateFormat);
    return false;
  }
  primary->SetAutoDelete();
  sink.primaryCodec = primary;

  TelTranscoder * secondary = TelTranscoder::Create(intermediateFormat, sinkFormat);
  if (secondary == nullptr) {
    PTRACE(3, *this << " Failed to create transcode from " << intermediateFormat << " to " << sinkFormat);
    return false;
  }
  secondary->SetAutoDelete();
  sink.secondaryCodec = secondary;

  secondary->SetMaxOutputSize(stream.GetDataSize());
  const PINDEX outputSize = secondary->GetOptimalDataFrameSize(false);
  if (transported)
    framesPerPacket = CalculateFramesPerPacket(secondary->GetOptimalDataFrameSize(true), sinkFormat);
  if (!stream.SetDataSize(outputSize * framesPerPacket)) {
    PTRACE(2, *this << " Sink stream " << stream << " cannot support data size " << outputSize * framesPerPacket);
    return false;
  }
  PTRACE(3, *this << " Added media stream sink " << stream << " using transcoders " << *primary << " and " << *secondary);
  return true;
}

bool TelMediaPatch::AddSink(TelMediaStream * stream, const RTP_DataFrame::PayloadMapType & payloadMap)
{
  // Both a sink and a source are needed.
  if (stream == nullptr || m_source == nullptr)
    return false;

  // The sink enters the list only once its path is settled; a refused sink
  // goes with this pointer.
  PSafePtr<Sink> sink(new Sink(*this, stream));
  sink->SetAutoDelete();
  stream->SetPatch(this);

  const TelMediaFormat sourceFormat = m_source->GetMediaFormat();
  const TelMediaFormat sinkFormat = stream->GetMediaFormat();
  PTRACE(4, *this << " Added sink\n  from " << FormatWithOptions{sourceFormat}
         << "    to " << FormatWithOptions{sinkFormat});

  // Direct when the formats match and the sink takes at least the source's frame size: a source of
  // 320 and a sink of 480 pass straight through, while a sink of 160 goes through codecs.
  if (sourceFormat == sinkFormat && m_source->GetDataSize() <= stream->GetDataSize()) {
    PTRACE(3, *this << " Added direct media stream sink " << *stream);
    m_sinks.Append(sink);
    // Tells the patch thread to take a new sink snapshot before its next frame.
    m_sinksChanged = true;
    return true;
  }

  unsigned framesPerPacket = 1;
  if (!MakeCodecs(*sink, payloadMap, framesPerPacket))
    return false;

  // One source read then fills a sink packet. Each coded sink sets the source size again, so the
  // last one added decides it.
  m_source->SetDataSize(sink->primaryCodec->GetOptimalDataFrameSize(true) * framesPerPacket);
  m_sinks.Append(sink);
  m_sinksChanged = true;
  return true;
}

void TelMediaPatch::RemoveSink(TelMediaStream * stream)
{
  if (stream == nullptr)
    return;

  PTRACE(3, *this << " Removing media stream sink " << *stream);
  PSafePtr<Sink> found;
  {
    // The search holds the list's lock only inside this block; the removal below runs without it.
    PSafeList<Sink>::LockedIterator it(m_sinks);
    for (; it != m_sinks.End(); ++it) {
      PSafePtr<Sink> sink = *it;
      if (sink != nullptr && sink->stream.GetObject() == stream) {
        found = sink;
        break;
      }
    }
  }
  // Only the first sink on this stream is removed, and the stream no longer points at the patch.
  if (found != nullptr) {
    m_sinks.Remove(found);
    m_sinksChanged = true;
    stream->SetPatch(nullptr);
  }
}

void TelMediaPatch::AddFilterTo(PSafeList<Filter> & filters, const PNotifier & notifier,
                                const TelMediaFormat & stage)
{
  PSafePtr<Filter> added;
  {
    PSafeList<Filter>::LockedIterator it(filters);
    for (; it != filters.End(); ++it) {
      PSafePtr<Filter> filter = *it;
      // The same notifier at the same stage is added only once; at another stage it becomes a
      // separate filter.
      if (filter != nullptr && filter->notifier == notifier && filter->stage == stage)
        return;
    }
  }
  Filter * filter = new Filter(notifier, stage);
  filter->SetAutoDelete();
  filters.Append(filter);
}

void TelMediaPatch::RemoveFilterFrom(PSafeList<Filter> & filters, const PNotifier & notifier)
{
  // Every filter of this notifier, whatever its stage.
  std::vector<PSafePtr<Filter>> matching;
  {
    PSafeList<Filter>::LockedIterator it(filters);
    for (; it != filters.End(); ++it) {
      PSafePtr<Filter> filter = *it;
      if (filter != nullptr && filter->notifier == notifier)
        matching.push_back(filter);
    }
  }
  // Each removal waits for the patch thread to leave the filter list.
  for (PSafePtr<Filter> & filter : matching)
    filters.Remove(filter);
}

void TelMediaPatch::RemoveFilter(const PNotifier & notifier)
{
  // A notifier is removed from both the frame filters and the written-frame filters.
  RemoveFilterFrom(m_filters, notifier);
  RemoveFilterFrom(m_writtenFilters, notifier);
}

void TelMediaPatch::AddFilter(const PNotifier & notifier, const TelMediaFormat & stage)
{
  AddFilterTo(m_filters, notifier, stage);
}

void TelMediaPatch::AddWrittenFilter(const PNotifier & notifier, const TelMediaFormat & stage)
{
  AddFilterTo(m_writtenFilters, notifier, stage);
}

// In list order. An index out of range, or a direct sink, gives the empty format.
TelMediaFormat TelMediaPatch::GetSinkFormat(PINDEX index) const
{
  PINDEX position = 0;
  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it, ++position) {
    if (position == index) {
      PSafePtr<Sink> sink = *it;
      return sink != nullptr ? sink->GetOutputFormat() : TelMediaFormat();
    }
  }
  return TelMediaFormat();
}

void TelMediaPatch::Start()
{
  // The mutex keeps Start and Close from racing over the thread pointer.
  PScopedLock lock(m_patchThreadMutex);
  if (m_patchThread == nullptr) {
    PTRACE(3, *this << " Creating thread");
    // Released by the thread when it ends: the patch outlives its thread.
    AddReference();
    // NoAutoDeleteThread: Close deletes the thread object once it has ended.
    m_patchThread = PThread::Create(PCREATE_NOTIFIER(PatchMain), 0, PThread::NoAutoDeleteThread,
                                    PThread::HighestPriority, "Media Patch:%x", 65536);
  }
  else if (m_patchThread->IsSuspended()) {
    PTRACE(3, *this << " Resuming thread");
    m_patchThread->Resume();
  }
  else
    PTRACE(3, *this << " Thead already started");
}

bool TelMediaPatch::IsThreadRunning() const
{
  PScopedLock lock(m_patchThreadMutex);
  return m_patchThread != nullptr && !m_patchThread->IsTerminated();
}

bool TelMediaPatch::IsPathSynchronous()
{
  // A synchronous source is enough. A synchronous sink also turns on the source's jitter buffer.
  if (m_source->IsSynchronous())
    return true;

  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it) {
    PSafePtr<Sink> sink = *it;
    if (sink != nullptr && sink->stream->IsSynchronous()) {
      m_source->EnableJitterBuffer();
      return true;
    }
  }
  return false;
}

void TelMediaPatch::PatchMain(PThread &, int)
{
  PTRACE(3, *this << " Thread started");

  // Held for the thread's lifetime, so the source object outlives the loop even after Close.
  PSafePtr<TelMediaStream> source = m_source;
  if (source != nullptr) {
    const bool synchronous = IsPathSynchronous();

    RTP_DataFrame frame(source->GetDataSize());
    RTP_DataFrame cleanFrame(source->GetDataSize());
    std::vector<PSafePtr<Sink>> sinks;
    // Forces the first snapshot.
    m_sinksChanged = true;

    // Ends when the source closes, the sink list empties (Close removes every sink) or a read
    // fails.
    while (source->IsOpen() && m_sinks.GetSize() > 0) {
      // A data size that grew since the frames were made is read into a
      // frame grown to match.
      if (cleanFrame.GetPayloadSize() < source->GetDataSize()) {
        cleanFrame.SetPayloadSize(source->GetDataSize());
        frame = cleanFrame;
        frame.MakeUnique();
      }

      if (!source->ReadPacket(frame))
        break;

      if (frame.GetPayloadSize() == 0)
        PTRACE(10, *this << " Source stream " << *source << " returned empty frame");

      // continue also skips the pause and the reset below, so the next read goes into this same
      // frame.
      if (!FilterFrame(frame, source->GetMediaFormat())) {
        PTRACE(6, *this << " Filter has asked to stop processing current frame: " << frame);
        continue;
      }

      // The sinks as they were when the list last changed: walking the list
      // itself takes its lock for every frame.
      if (m_sinksChanged.exchange(false))
        sinks = SnapshotSinks();
      for (const PSafePtr<Sink> & sink : sinks)
        sink->WriteFrame(frame);

      // A paced path sleeps only after an empty frame; any other path sleeps UnpacedPause after
      // each frame.
      if (!synchronous || frame.GetPayloadSize() == 0)
        PThread::Sleep(UnpacedPause);

      // Arrays share their bytes between copies: the working frame gets
      // its own again before it is read into.
      frame = cleanFrame;
      frame.MakeUnique();
    }
  }

  PTRACE(3, *this << " Thread ended");
  // Releases the reference taken in Start; this may be the patch's last one.
  RemoveReference();
}

std::vector<PSafePtr<TelMediaPatch::Sink>> TelMediaPatch::SnapshotSinks() const
{
  std::vector<PSafePtr<Sink>> sinks;
  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it) {
    PSafePtr<Sink> sink = *it;
    if (sink != nullptr)
      sinks.push_back(sink);
  }
  return sinks;
}

bool TelMediaPatch::RunFilters(const PSafeList<Filter> & filters, RTP_DataFrame & frame,
                               const TelMediaFormat & mediaFormat)
{
  // Most stages have no filter: no lock for them.
  if (filters.GetSize() == 0)
    return true;

  // Entered before the loop, so a notifier's StopFrame finds this pass.
  FilterPassScope scope;
  PSafeList<Filter>::LockedIterator it(filters);
  for (; it != filters.End() && scope.pass.continueProcessing; ++it) {
    PSafePtr<Filter> filter = *it;
    // A filter runs when its stage is empty or equals the frame's format. Its handle is this
    // pass's depth.
    if (filter != nullptr && (filter->stage.IsEmpty() || filter->stage == mediaFormat))
      filter->notifier(frame, scope.pass.depth);
  }
  return scope.pass.continueProcessing;
}

void TelMediaPatch::StopFrame(int handle)
{
  // Searches outward from the innermost pass. A handle with no pass on this thread, such as one
  // from another thread or a finished pass, changes nothing.
  for (FilterPass * pass = innermostPass; pass != nullptr; pass = pass->outer) {
    if (pass->depth == handle) {
      pass->continueProcessing = false;
      return;
    }
  }
}

bool TelMediaPatch::FilterFrame(RTP_DataFrame & frame, const TelMediaFormat & mediaFormat)
{
  // False when a filter stopped the frame; callers then drop it.
  return RunFilters(m_filters, frame, mediaFormat);
}

bool TelMediaPatch::FilterWrittenFrame(RTP_DataFrame & frame, const TelMediaFormat & mediaFormat)
{
  return RunFilters(m_writtenFilters, frame, mediaFormat);
}

bool TelMediaPatch::UpdateMediaFormat(const TelMediaFormat & mediaFormat, bool fromSink)
{
  // fromSink sends the change upstream to the source. Otherwise it goes to every sink, and the
  // result is true if any sink accepted it.
  if (fromSink)
    return m_source != nullptr && m_source->UpdateMediaFormat(mediaFormat);

  bool updated = false;
  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it) {
    PSafePtr<Sink> sink = *it;
    if (sink != nullptr && sink->UpdateMediaFormat(mediaFormat))
      updated = true;
  }
  return updated;
}

bool TelMediaPatch::ExecuteCommand(const TelMediaCommand & command, bool fromSink)
{
  // fromSink sends the command to the source. Otherwise every sink gets it, and the result is true
  // if any sink handled it.
  if (fromSink)
    return m_source != nullptr && m_source->ExecuteCommand(command);

  bool executed = false;
  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it) {
    PSafePtr<Sink> sink = *it;
    if (sink != nullptr && sink->ExecuteCommand(command))
      executed = true;
  }
  return executed;
}

void TelMediaPatch::SetCommandNotifier(const PNotifier & notifier, bool fromSink)
{
  // fromSink sets the notifier on the source only; otherwise it goes to every sink's codecs.
  if (fromSink) {
    if (m_source != nullptr)
      m_source->SetCommandNotifier(notifier);
    return;
  }

  PSafeList<Sink>::LockedIterator it(m_sinks);
  for (; it != m_sinks.End(); ++it) {
    PSafePtr<Sink> sink = *it;
    if (sink != nullptr)
      sink->SetCommandNotifier(notifier);
  }
}

void TelMediaPatch::Close()
{
  PTRACE(3, *this << " Closing media patch");

  // Filters go first, so no notifier runs on frames after Close.
  m_filters.RemoveAll();
  m_writtenFilters.RemoveAll();

  if (m_source != nullptr) {
    // Closing the source makes the thread's loop end at IsOpen or at a failed read.
    m_source->SetPatch(nullptr);
    m_source->Close();
  }

  // A copy: letting a sink go may come back to the list.
  std::vector<PSafePtr<Sink>> sinks;
  {
    PSafeList<Sink>::LockedIterator it(m_sinks);
    for (; it != m_sinks.End(); ++it)
      sinks.push_back(*it);
  }
  for (PSafePtr<Sink> & sink : sinks) {
    if (sink == nullptr)
      continue;
    sink->stream->SetPatch(nullptr);
    m_sinks.Remove(sink);
  }
  m_sinksChanged = true;

  PTRACE(3, *this << " Waiting for media patch thread to stop");

  PScopedLock lock(m_patchThreadMutex);
  // A suspended thread is not waited for. If the wait times out, the thread pointer is kept.
  if (m_patchThread != nullptr && !m_patchThread->IsSuspended()) {
    if (m_patchThread->WaitForTermination(ThreadEndWait)) {
      delete m_patchThread;
      m_patchThread = nullptr;
      PTRACE(3, *this << " Media patch thread stopped");
    }
    else
      PTRACE(3, *this << " Media patch thread freezed");
  }
}
