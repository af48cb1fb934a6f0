/*
 * Keeps a queue of time-stamped far-end buffers that Send fills and Receive drains. Receive sets
 * up the engine on first use and feeds it near and far audio 10 ms at a time. Two locks split the
 * state: queueLock guards the two queues, and cancellerLock guards the engine handle, the banks
 * and the work buffers. Frames are recycled between the far-end queue and a free pool. The frame
 * being consumed stays in currentFarFrame across Receive calls, so one far-end buffer can feed
 * several near-end frames. FreeCanceller or a rate change drops the engine, and the next Receive
 * builds it again.
 */
#include "pbase/audio/paec.h"

#include "pbase/core/thread/timer.h"
#include "pbase/core/trace.h"

#include <algorithm>
#include <cstring>

namespace {

// Set by the first canceller that finds an engine bound, so selectCpuSlot runs once per process
// however many cancellers are made.
std::atomic<bool> cpuSlotSelected(false);

} // namespace

PAec::PAec(TickFunction tick)
  : tick(tick != nullptr ? tick : &PTimer::Tick)
  , engine(nullptr)
  , engineInfo()
  , bankCount(0)
  , banks(nullptr)
  , handle(nullptr)
  , farBuffer(nullptr)
  , nearBuffer(nullptr)
  , outputBuffer(nullptr)
  , frameBytes(0)
  , clockRate(8000)
  , minBufferTime(DefaultMinBufferTime)
  , maxBufferTime(DefaultMaxBufferTime)
  , farEndStarted(false)
  , currentFarFrame(nullptr)
{
  // Frames move between the two queues; only the destructor deletes them.
  farEndQueue.DisallowDeleteObjects();
  freePool.DisallowDeleteObjects();

  const PAecEngine * bound = PAecBoundEngine();
  if (bound != nullptr && !cpuSlotSelected.exchange(true))
    bound->selectCpuSlot();

  PTRACE(3, "PAec\tCanceller created");
}

PAec::~PAec()
{
  FreeCanceller();
  {
    PScopedLock lock(queueLock);
    // Deletion is turned on only now, so removing the queued and pooled frames frees them.
    farEndQueue.SetDeleteObjects(true);
    farEndQueue.RemoveAll();
    freePool.SetDeleteObjects(true);
    freePool.RemoveAll();
  }
  {
    PScopedLock lock(cancellerLock);
    // The half-used frame belongs to neither queue, so it is freed on its own.
    delete currentFarFrame;
    currentFarFrame = nullptr;
  }
  PTRACE(3, "PAec\tCanceller destroyed");
}

bool PAec::SetClockRate(unsigned rate)
{
  // An unchanged rate keeps the engine as it is.
  if (rate == clockRate)
    return true;
  if (rate != 8000 && rate != 16000)
    return false;
  // The engine is released after the new rate is stored, so the next Receive builds it with frames
  // sized for that rate.
  clockRate = rate;
  PScopedLock lock(cancellerLock);
  FreeCanceller();
  return true;
}

bool PAec::SetBufferTime(int minimum, int maximum)
{
  if (minimum == 0 && maximum == 0) {
    minimum = DefaultMinBufferTime;
    maximum = DefaultMaxBufferTime;
  }
  else if (minimum < 1 || maximum < 1 || minimum >= maximum)
    return false;
  minBufferTime = minimum;
  maxBufferTime = maximum;
  return true;
}

void PAec::FreeCanceller()
{
  PScopedLock lock(cancellerLock);
  if (handle != nullptr)
    ReleaseMemory();
}

void PAec::ReleaseMemory()
{
  // Each bank's memory is freed first, then the bank table and the three work buffers; the loop is
  // skipped when no table was allocated.
  for (int32_t i = 0; banks != nullptr && i < bankCount; ++i)
    engine->signalFree(banks[i].pointer);
  if (engine != nullptr) {
    engine->signalFree(banks);
    engine->signalFree(farBuffer);
    engine->signalFree(nearBuffer);
    engine->signalFree(outputBuffer);
  }
  // Every field returns to its empty state, so a failed set-up looks as if none was tried, and the
  // next Receive tries again.
  banks = nullptr;
  bankCount = 0;
  farBuffer = nearBuffer = outputBuffer = nullptr;
  frameBytes = 0;
  handle = nullptr;
}

void PAec::Initialise()
{
  handle = nullptr;
  banks = nullptr;
  bankCount = 0;
  engine = PAecBoundEngine();
  if (engine == nullptr)
    return;   // no canceller in this program: audio passes unchanged
  const EcFunctionTable & table = *engine->table;

  // The engine leaves some fields of the record as it finds them: they start
  // at zero on every set-up.
  engineInfo = EcInfo();
  // The info query with no handle fills in a default configuration, which the fields below then
  // override.
  int32_t status = table.EcGetInfo(nullptr, &engineInfo);
  if (status != EcNoError) {
    PTRACE(1, "DSP AEC Initialize error: " << EcStatusName(status));
    return;
  }

  EcConfig & config = engineInfo.config;
  config.mode = 0;
  config.rate = static_cast<int32_t>(clockRate);
  config.bits = 16;
  config.tail = EchoTail;
  config.adaptation = 1;
  config.clearFilters = 1;
  config.residualLevel = 0;
  config.residualEnable = 1;
  config.toneCheck = 0;
  config.subMode = 1;
  config.presetKind = 0;

  int32_t count = 0;
  status = table.EcGetBankCount(&config, &count);
  if (status != EcNoError) {
    PTRACE(1, "DSP AEC Initialize error: " << EcStatusName(status));
    return;
  }
  // The product is taken in 64 bits and capped at the int32_t range that signalMalloc accepts, so
  // a huge bank count cannot wrap into a small allocation.
  const int64_t descriptorBytes = int64_t(count) * int64_t(sizeof(EcMemoryBank));
  if (count > 0 && descriptorBytes <= 0x7FFFFFFF)
    banks = static_cast<EcMemoryBank *>(engine->signalMalloc(static_cast<int32_t>(descriptorBytes)));
  if (banks == nullptr) {
    PTRACE(1, "DSP AEC Initialize error: No available memory");
    return;
  }
  bankCount = count;
  // Zeroed so that the size query starts from cleared descriptors.
  std::memset(banks, 0, static_cast<size_t>(descriptorBytes));

  bool ok = true;
  status = table.EcGetBankSizes(&config, banks);
  if (status != EcNoError) {
    PTRACE(1, "DSP AEC Initialize error: " << EcStatusName(status));
    ok = false;
  }
  // Every bank is tried, so that each one missing is traced. The pointers
  // are ours alone: whatever a failed size query left in them is dropped.
  for (int32_t i = 0; i < bankCount; ++i) {
    banks[i].pointer = ok ? engine->signalMalloc(banks[i].size) : nullptr;
    if (ok && banks[i].pointer == nullptr)
      PTRACE(1, "DSP AEC Initialize error: No available memory");
  }
  // Set-up continues only if every bank got its memory.
  for (int32_t i = 0; ok && i < bankCount; ++i)
    ok = banks[i].pointer != nullptr;

  EcHandle created = nullptr;
  if (ok) {
    // On success, created holds the engine instance; it becomes the canceller's handle only once
    // the work buffers exist.
    status = table.EcInit(&config, banks, &created);
    if (status != EcNoError) {
      PTRACE(1, "DSP AEC Initialize error: " << EcStatusName(status));
      ok = false;
    }
  }

  if (ok) {
    // Refreshes the record with what the new instance reports.
    table.EcGetInfo(created, &engineInfo);
    // Bytes per 10 ms frame of 16-bit audio: 8000 Hz gives 8 × 10 × 2 = 160 bytes, and 16000 Hz
    // gives 320.
    const unsigned bytes = clockRate / 1000 * FrameDuration * 2;
    farBuffer = static_cast<BYTE *>(engine->signalMalloc(static_cast<int32_t>(bytes)));
    nearBuffer = static_cast<BYTE *>(engine->signalMalloc(static_cast<int32_t>(bytes)));
    outputBuffer = static_cast<BYTE *>(engine->signalMalloc(static_cast<int32_t>(bytes)));
    if (farBuffer == nullptr || nearBuffer == nullptr || outputBuffer == nullptr) {
      PTRACE(1, "DSP AEC Initialize error: No available memory");
      ok = false;
    }
    else
      frameBytes = bytes;
  }

  // Any failure frees everything allocated so far; the handle stays null, so the next Receive
  // tries the set-up again.
  if (!ok) {
    ReleaseMemory();
    return;
  }
  handle = created;
  PTRACE(3, "PAec\tAEC is initialized: sample rate = " << clockRate.load()
         << " Hz, echo tail length = " << static_cast<int>(EchoTail) << " ms.");
}

void PAec::DropExpiredFrames()
{
  PScopedLock lock(queueLock);
  const PTimeInterval now = Now();
  // Frames are queued in arrival order, so the scan stops at the first one young enough.
  while (PAecFrame * oldest = farEndQueue.Peek()) {
    const PInt64 age = (now - oldest->time).GetMilliSeconds();
    if (age <= maxBufferTime)
      return;
    // The expired frame is recycled, not freed.
    freePool.Enqueue(farEndQueue.Dequeue());
    PTRACE(6, "AEC\tBuffer Time too large " << age << " ms  Max:" << maxBufferTime.load() << " Ignoring Packet!");
  }
}

void PAec::Send(const BYTE * buffer, PINDEX length)
{
  if (buffer == nullptr || length <= 0)
    return;

  PScopedLock lock(queueLock);
  // Stale frames are dropped first, so one of them can be reused for this buffer.
  DropExpiredFrames();
  PAecFrame * frame = freePool.Dequeue();
  if (frame == nullptr)
    frame = new PAecFrame;
  if (!frame->data.SetSize(length)) {
    freePool.Enqueue(frame);   // no memory for it: this buffer is not heard
    return;
  }
  frame->position = 0;
  frame->time = Now();
  std::memcpy(frame->data.GetPointer(), buffer, static_cast<size_t>(length));
  farEndQueue.Enqueue(frame);
  // From now on Receive cancels; until the first far-end buffer arrives, near-end audio passes
  // unchanged.
  farEndStarted = true;
}

bool PAec::FillFarBuffer()
{
  unsigned filled = 0;
  // Bytes are gathered across as many queued frames as needed, and a frame with bytes left over
  // keeps its position for the next call. With 160-byte frames and a 240-byte queued buffer, one
  // call takes 160 bytes; the next takes the last 80 and then 80 more from the following buffer.
  while (filled < frameBytes) {
    if (currentFarFrame == nullptr) {
      // The queue lock is held only around the queue operations, not around the copying.
      PScopedLock lock(queueLock);
      currentFarFrame = farEndQueue.Dequeue();
      // The far buffer is left part-filled, and the frames already copied into it are gone from
      // the queue.
      if (currentFarFrame == nullptr)
        return false;
    }
    PAecFrame & frame = *currentFarFrame;
    const PINDEX left = frame.data.GetSize() - frame.position;
    const PINDEX taken = std::min<PINDEX>(left, static_cast<PINDEX>(frameBytes - filled));
    std::memcpy(farBuffer + filled, static_cast<const BYTE *>(frame.data) + frame.position,
                static_cast<size_t>(taken));
    filled += static_cast<unsigned>(taken);
    if (taken == left) {
      PScopedLock lock(queueLock);
      freePool.Enqueue(currentFarFrame);
      currentFarFrame = nullptr;
    }
    else
      frame.position += taken;
  }
  return true;
}

void PAec::ProcessFrame(BYTE * frame)
{
  // The near audio is copied into the buffer allocated through the engine, just as FillFarBuffer
  // copies the far audio.
  std::memcpy(nearBuffer, frame, frameBytes);
  // The engine takes 80 samples a call: a 16000 Hz frame goes in two halves.
  const unsigned engineBytes = EngineFrameSamples * 2;
  // At 8000 Hz the loop runs once over 160 bytes; at 16000 Hz it runs twice, at offsets 0 and 160.
  for (unsigned offset = 0; offset < frameBytes; offset += engineBytes) {
    const int32_t status = engine->table->EcProcessFrame(
        handle, reinterpret_cast<const int16_t *>(nearBuffer + offset),
        reinterpret_cast<const int16_t *>(farBuffer + offset),
        reinterpret_cast<int16_t *>(outputBuffer + offset));
    if (status != EcNoError) {
      PTRACE(3, "PAec\tEcho canceller error: " << EcStatusName(status));
      // On an error nothing is copied back, so the whole frame keeps the microphone audio.
      return;
    }
  }
  std::memcpy(frame, outputBuffer, frameBytes);
}

void PAec::Receive(BYTE * buffer, PINDEX length)
{
  if (buffer == nullptr)
    return;
  unsigned bytes;
  {
    PScopedLock lock(cancellerLock);
    // The engine is set up lazily, here on the recording thread.
    if (handle == nullptr)
      Initialise();
    if (handle == nullptr || frameBytes == 0 || length < static_cast<PINDEX>(frameBytes))
      return;
    // The frame size is captured so that each frame below can check that no rate change came in
    // between.
    bytes = frameBytes;
  }

  if (!farEndStarted)
    return;

  DropExpiredFrames();

  // The minimum age is tested only when a new far-end buffer is about to be started; a part-used
  // one keeps the stream in step without delay.
  if (currentFarFrame == nullptr) {
    PScopedLock lock(queueLock);
    if (PAecFrame * oldest = farEndQueue.Peek()) {
      const PInt64 age = (Now() - oldest->time).GetMilliSeconds();
      // Far-end audio younger than the minimum is not used; the whole buffer passes unchanged
      // while the queue keeps ageing.
      if (age < minBufferTime) {
        PTRACE(6, "AEC\tBuffer Time too short: " << age << " ms  Min:" << minBufferTime.load() << " Ignoring Packet!");
        return;
      }
      PTRACE(8, "AEC\tBuffer Time difference " << age << " ms ");
    }
  }

  // Only whole frames are processed: a 330-byte buffer at 8000 Hz has two 160-byte frames
  // cancelled, and its last 10 bytes are left untouched.
  for (PINDEX offset = 0; offset + static_cast<PINDEX>(bytes) <= length; offset += bytes) {
    PScopedLock lock(cancellerLock);
    if (handle == nullptr || frameBytes != bytes)
      return;   // the rate changed in between
    // Once far-end audio runs out, the frames from here on stay as recorded.
    if (!FillFarBuffer())
      return;
    ProcessFrame(buffer + offset);
  }
}
