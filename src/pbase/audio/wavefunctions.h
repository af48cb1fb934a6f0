// The Windows multimedia wave functions as the wave driver calls them. The
// driver reaches the devices only through this interface, so tests can stand
// a device of their own in, whose blocks finish when the test says so.
#pragma once

#include "pbase/audio/winmm.h"

class WaveFunctions
{
  public:
    virtual ~WaveFunctions() = default;

    virtual UINT OutGetNumDevs() const = 0;
    // The device is a device number or an open output handle.
    virtual MMRESULT OutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA & caps) const = 0;
    // Opens with an event that the device signals whenever it finishes a block.
    virtual MMRESULT OutOpen(HWAVEOUT & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const = 0;
    virtual MMRESULT OutClose(HWAVEOUT handle) const = 0;
    virtual MMRESULT OutPrepareHeader(HWAVEOUT handle, WAVEHDR & header) const = 0;
    virtual MMRESULT OutUnprepareHeader(HWAVEOUT handle, WAVEHDR & header) const = 0;
    virtual MMRESULT OutWrite(HWAVEOUT handle, WAVEHDR & header) const = 0;
    virtual MMRESULT OutReset(HWAVEOUT handle) const = 0;
    // Asks for the play position: the driver only learns whether the device
    // still answers.
    virtual MMRESULT OutGetPosition(HWAVEOUT handle) const = 0;
    virtual MMRESULT OutSetVolume(HWAVEOUT handle, DWORD volume) const = 0;
    virtual MMRESULT OutGetVolume(HWAVEOUT handle, DWORD & volume) const = 0;
    virtual MMRESULT OutGetErrorText(MMRESULT error, char * text, UINT size) const = 0;

    virtual UINT InGetNumDevs() const = 0;
    virtual MMRESULT InGetDevCaps(UINT_PTR device, WAVEINCAPSA & caps) const = 0;
    virtual MMRESULT InOpen(HWAVEIN & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const = 0;
    virtual MMRESULT InClose(HWAVEIN handle) const = 0;
    virtual MMRESULT InPrepareHeader(HWAVEIN handle, WAVEHDR & header) const = 0;
    virtual MMRESULT InUnprepareHeader(HWAVEIN handle, WAVEHDR & header) const = 0;
    virtual MMRESULT InAddBuffer(HWAVEIN handle, WAVEHDR & header) const = 0;
    virtual MMRESULT InStart(HWAVEIN handle) const = 0;
    virtual MMRESULT InReset(HWAVEIN handle) const = 0;
    virtual MMRESULT InGetPosition(HWAVEIN handle) const = 0;
    virtual MMRESULT InGetErrorText(MMRESULT error, char * text, UINT size) const = 0;

    // The real devices of the system.
    static const WaveFunctions & System();
};
