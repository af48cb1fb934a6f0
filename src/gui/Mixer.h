// The volume control of one sound card, for playing or for recording,
// reached through the system's multimedia mixer.
#pragma once

#include "pbase/core/platform.h"

#include <mmsystem.h>

// The mixer calls CMixer makes; tests put a mixer of their own in place of
// the system's.
struct MixerApi
{
  UINT(WINAPI * getNumDevs)();
  MMRESULT(WINAPI * getDevCaps)(UINT_PTR device, MIXERCAPSW * caps, UINT size);
  MMRESULT(WINAPI * open)(HMIXER * mixer, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  MMRESULT(WINAPI * getLineInfo)(HMIXEROBJ mixer, MIXERLINEW * line, DWORD flags);
  MMRESULT(WINAPI * getLineControls)(HMIXEROBJ mixer, MIXERLINECONTROLSW * controls, DWORD flags);
  MMRESULT(WINAPI * getControlDetails)(HMIXEROBJ mixer, MIXERCONTROLDETAILS * details, DWORD flags);
  MMRESULT(WINAPI * setControlDetails)(HMIXEROBJ mixer, MIXERCONTROLDETAILS * details, DWORD flags);
  MMRESULT(WINAPI * close)(HMIXER mixer);
};

const MixerApi & SystemMixerApi();

class CMixer
{
  public:
    // The kind argument of Open: the card's playing side; any other value
    // means recording.
    static const int Playing = 1;
    static const int Recording = 0;

    explicit CMixer(const MixerApi & api = SystemMixerApi());
    CMixer(const CMixer &) = delete;
    CMixer & operator=(const CMixer &) = delete;
    virtual ~CMixer();

    // Opens the mixer of the named card (device 0 without a name) and finds
    // the volume control of the kind: the destination line's own, else the
    // first matching source line's. The mixer posts its change notices to
    // the window when one is given. False when no control was found.
    bool Open(int kind, DWORD * minimum, DWORD * maximum, HWND notifyWindow, const wchar_t * deviceName);
    // Both do nothing (and GetVolume returns 0) unless Open found a control.
    void SetVolume(DWORD volume);
    DWORD GetVolume();
    bool Close();

    // The first mixer device whose product name equals the name in its
    // first 31 characters, else -1.
    int FindDevice(const wchar_t * deviceName) const;

  private:
    // Reads the volume control of the line; true when it has one.
    bool TakeVolumeControl(const MIXERLINEW & line, DWORD * minimum, DWORD * maximum);
    // One value for all channels of the kept control.
    MMRESULT ControlDetails(DWORD * value, bool set);

    const MixerApi & api;
    HMIXER mixer = nullptr;
    DWORD controlId = DWORD(-1);
    bool opened = false;
};
