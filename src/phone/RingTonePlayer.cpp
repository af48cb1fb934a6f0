/*
 * Plays the phone's local sounds on a thread of its own. The public calls take the lock, set the
 * mode, the open WAV file or the generated tone samples, and signal wakeUp. Main takes the same
 * lock for each pass and lets PlayFromFile or PlayFromTones write one buffer to the device. A pass
 * that plays nothing leaves the thread waiting on wakeUp until the next call. Nothing is heard
 * until SetPlayDevice opens a device; a sound started earlier stays pending and begins once one is
 * open.
 */
#include "phone/RingTonePlayer.h"

#include "pbase/core/trace.h"

#include <algorithm>

namespace {

constexpr unsigned SampleRate = 8000;
constexpr unsigned BitsPerSample = 16;
constexpr unsigned Channels = 1;
// Two bytes per sample times 8000 samples a second is 16000 bytes a second; times 2 / 10 gives
// 3200 bytes, that is 1600 samples or 200 ms of sound per write.
constexpr PINDEX BufferBytes = (BitsPerSample / 8) * SampleRate * 2 / 10;  // 200 ms
constexpr PINDEX BufferCount = 4;
constexpr unsigned KeyToneMilliseconds = 120;
constexpr unsigned KeyGapMilliseconds = 60;
const char RingBackTone[] = "440+480:2-4";

} // namespace


CRingTonePlayer::CRingTonePlayer()
  : PThread(65535, NoAutoDeleteThread, NormalPriority, "RingTonePlayer"),
    channel(nullptr), mode(Idle), file(nullptr), tonePosition(0), stopping(false), repeat(false)
{
  // Resume comes after every field is set, because Main reads them as soon as it starts.
  Resume();
}


CRingTonePlayer::~CRingTonePlayer()
{
  // Setting stopping before the signal lets a thread waiting on wakeUp wake, leave its loop and
  // end; the file and device are released only after that wait.
  stopping = true;
  wakeUp.Signal();
  WaitForTermination(5000);

  PScopedLock guard(lock);
  CloseFile();
  delete channel;
  channel = nullptr;
}


bool CRingTonePlayer::SetPlayDevice(const PString & device)
{
  // Closing outside the lock ends a write the player thread is blocked in,
  // and with it the player's hold on the lock.
  PSoundChannel * previous = channel;
  if (previous != nullptr)
    previous->Close();

  PScopedLock guard(lock);
  delete channel;
  channel = nullptr;

  // An empty name picks the system's default play device.
  const PString name = device.IsEmpty() ? PSoundChannel::GetDefaultDevice(PSoundChannel::Playing) : device;
  PSoundChannel * opened = new PSoundChannel;
  if (!opened->Open(name, PSoundChannel::Playing, Channels, SampleRate, BitsPerSample)) {
    PTRACE(1, "Could not open sound channel \"" << name << "\" for playing: " << opened->GetErrorText());
    delete opened;
    return false;
  }

  const PINDEX frameBytes = (BitsPerSample / 8) * Channels;
  // Trims the buffer to whole frames; with 2-byte mono frames 3200 stays 3200.
  const PINDEX size = BufferBytes - BufferBytes % frameBytes;
  playBuffer.SetSize(size);
  opened->SetBuffers(size, BufferCount);
  channel = opened;
  // Wakes the thread so that a sound set while no device was open starts now.
  wakeUp.Signal();
  return true;
}


bool CRingTonePlayer::Stop()
{
  PScopedLock guard(lock);
  return StopLocked();
}


// The caller holds lock. Mode Idle with no file and no tones makes the next pass play nothing, and
// the thread goes back to waiting.
bool CRingTonePlayer::StopLocked()
{
  CloseFile();
  tones.SetSize(0);
  tonePosition = 0;
  repeat = false;
  mode = Idle;
  wakeUp.Signal();
  return true;
}


void CRingTonePlayer::CloseFile()
{
  if (file == nullptr)
    return;
  file->Close();
  delete file;
  file = nullptr;
}


bool CRingTonePlayer::PlayFile(const PString & path, bool repeatFile)
{
  PTRACE(5, "CRingTonePlayer\tPlayFile: '" << path << "' (" << static_cast<const void *>(this) << ")");
  PScopedLock guard(lock);
  // Stopping first means a file that fails to open still ends the previous sound and leaves the
  // player idle.
  StopLocked();

  PWAVFile * opened = new PWAVFile;
  if (!opened->Open(PFilePath(path), PFile::ReadOnly)) {
    PTRACE(1, "Could not open file\"" << path << "\" for playing: " << opened->GetErrorText());
    delete opened;
    return false;
  }
  if (opened->GetChannels() != Channels || opened->GetSampleSize() != BitsPerSample ||
      opened->GetSampleRate() != SampleRate) {
    PTRACE(1, "Unsupported format of file \"" << path << "\": " << opened->GetSampleRate() << " Hz, "
                                               << opened->GetSampleSize() << " bit, "
                                               << (opened->GetChannels() == 1 ? "mono" : "stereo")
                                               << ". Supported is 8000 Hz, 16 bit, mono.");
    delete opened;
    return false;
  }

  file = opened;
  mode = File;
  repeat = repeatFile;
  wakeUp.Signal();
  return true;
}


bool CRingTonePlayer::PlayRingBackTone(bool repeatTone)
{
  PTRACE(5, "CRingTonePlayer\tPlayRingBackTone (" << static_cast<const void *>(this) << ")");
  PScopedLock guard(lock);
  StopLocked();
  tones.Generate(RingBackTone);
  mode = Tones;
  repeat = repeatTone;
  wakeUp.Signal();
  return true;
}


bool CRingTonePlayer::PlayDTMF(char digit)
{
  PTRACE(5, "CRingTonePlayer\tPlayDTMF: '" << digit << "' (" << static_cast<const void *>(this) << ")");
  PScopedLock guard(lock);
  // Digits typed while key tones are queued extend that queue. Any other sound, a repeating
  // ring-back tone included, is discarded first and the queue starts empty.
  if (mode != Tones || repeat) {
    StopLocked();
    mode = Tones;
  }
  tones.AddTone(digit, KeyToneMilliseconds);
  tones.Silence(KeyGapMilliseconds);
  // Key tones play once, even when they follow a repeating tone.
  repeat = false;
  wakeUp.Signal();
  return true;
}


bool CRingTonePlayer::PlayDTMF(const PString & digits)
{
  for (PINDEX i = 0; i < digits.GetLength(); ++i)
    PlayDTMF(digits[i]);
  return true;
}


void CRingTonePlayer::Main()
{
  PTRACE(4, "Started RingTonePlayer thread " << static_cast<const void *>(this));
  while (!stopping) {
    bool played;
    {
      PScopedLock guard(lock);
      played = PlayFromFile() || PlayFromTones();
    }
    // The short sleep outside the lock gives the public calls a chance at it between passes. The
    // wait comes only after a pass that played nothing.
    PThread::Sleep(5);
    if (!played)
      wakeUp.Wait();
  }
  PTRACE(4, "Stopped RingTonePlayer thread " << static_cast<const void *>(this));
}


bool CRingTonePlayer::PlayFromFile()
{
  if (mode != File || file == nullptr || channel == nullptr)
    return false;

  if (file->Read(playBuffer.GetPointer(), playBuffer.GetSize()) && file->GetLastReadCount() > 0) {
    channel->Write(playBuffer.GetPointer(), file->GetLastReadCount());
    return true;
  }
  // At the end of a repeating file, rewinding and answering true sends the thread straight into
  // another pass. The length check keeps an empty file from looping without ever waiting.
  if (repeat && file->GetLength() > 0) {
    file->SetPosition(0);
    return true;
  }
  // A file played once stays open with mode File until the next call replaces or stops it.
  return false;
}


bool CRingTonePlayer::PlayFromTones()
{
  if (mode != Tones || tones.GetSize() == 0 || channel == nullptr)
    return false;

  short * out = reinterpret_cast<short *>(playBuffer.GetPointer());
  // Capacity in samples: 3200 bytes hold 1600 samples.
  const unsigned capacity = static_cast<unsigned>(playBuffer.GetSize() / 2);
  const unsigned toneSize = static_cast<unsigned>(tones.GetSize());
  unsigned filled = 0;
  while (filled < capacity) {
    // Past the last sample a one-shot sequence ends the mode and a repeating one starts over.
    // Example: with 1000 samples left of a repeating tone, the loop fills 1000, wraps and fills
    // 600 more. Without repeat the 1000 are written and mode turns Idle.
    if (tonePosition >= toneSize) {
      if (!repeat) {
        mode = Idle;
        break;
      }
      tonePosition = 0;
    }
    const unsigned count = std::min(capacity - filled, toneSize - tonePosition);
    const short * source = tones.GetPointer() + tonePosition;
    // Local tones play at half amplitude; the division truncates towards zero.
    for (unsigned i = 0; i < count; ++i)
      out[filled + i] = static_cast<short>(source[i] / 2);
    filled += count;
    tonePosition += count;
  }
  // Nothing is filled when a one-shot sequence ended exactly at the previous buffer's end; this
  // pass only sets Idle.
  if (filled == 0)
    return false;
  channel->Write(out, static_cast<PINDEX>(filled * 2));
  return true;
}
