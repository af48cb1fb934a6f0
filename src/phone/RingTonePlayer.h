// Local sounds of the phone, independent of any call's media path: WAV files
// (ringing, call start, call drop), the simulated ring-back tone and key
// tones of dialled digits. A thread of its own feeds the play device in
// 200 ms pieces; the device's blocking writes pace it, and it sleeps on a
// wake signal while there is nothing to play.
#pragma once

#include "pbase/audio/PDTMFEncoder.h"
#include "pbase/audio/pwavfile.h"
#include "pbase/audio/sound.h"
#include "pbase/core/thread/sync.h"
#include "pbase/core/thread/thread.h"

class CRingTonePlayer : public PThread
{
  PCLASSINFO(CRingTonePlayer, PThread)

  public:
    // Starts the player thread; nothing plays until a device is opened.
    CRingTonePlayer();
    // Ends the thread (waiting up to 5 s) and closes file and device.
    ~CRingTonePlayer() override;

    CRingTonePlayer(const CRingTonePlayer &) = delete;
    CRingTonePlayer & operator=(const CRingTonePlayer &) = delete;

    // Opens the device (empty: the default play device) for 8 kHz 16-bit
    // mono in four 200 ms buffers, closing the previous one first so that a
    // write blocked in it ends. A pending sound starts once it is open.
    bool SetPlayDevice(const PString & device);

    // Silences the player and forgets the current sound.
    bool Stop();

    // Plays a WAV file of 8 kHz 16-bit mono once or over and over; false
    // for a file that cannot be opened or has another format.
    bool PlayFile(const PString & path, bool repeat);

    // The ring-back tone: 2 s of 440 + 480 Hz, then 4 s of silence.
    bool PlayRingBackTone(bool repeat);

    // The key tone of a digit, 120 ms, then 60 ms of silence. Key tones
    // queue behind key tones still sounding; a repeating tone is replaced.
    bool PlayDTMF(char digit);
    bool PlayDTMF(const PString & digits);

  protected:
    void Main() override;

  private:
    enum Mode
    {
      Idle = 0,
      File = 1,
      Tones = 2
    };

    bool StopLocked();
    void CloseFile();
    // One pass of the loop; false when nothing was played.
    bool PlayFromFile();
    bool PlayFromTones();

    PCriticalSection lock;
    PSoundChannel * channel;
    PBYTEArray playBuffer;
    int mode;
    PSyncPoint wakeUp;
    PWAVFile * file;
    PDTMFEncoder tones;
    unsigned tonePosition;
    bool stopping;
    bool repeat;
};
