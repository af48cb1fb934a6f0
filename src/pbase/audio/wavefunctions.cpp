/*
 * Implements WaveFunctions for the real devices by forwarding each call to the matching Windows
 * multimedia function, using the ANSI variants for capabilities and error texts. The header and
 * capability calls pass the structure's size, as those functions require. Devices are opened in
 * event mode, so the handle given to OutOpen and InOpen is signalled instead of a callback being
 * called. System hands out one shared instance.
 */
#include "pbase/audio/wavefunctions.h"

namespace {

class SystemWaveFunctions : public WaveFunctions
{
  public:
    UINT OutGetNumDevs() const override { return waveOutGetNumDevs(); }

    MMRESULT OutGetDevCaps(UINT_PTR device, WAVEOUTCAPSA & caps) const override
    {
      return waveOutGetDevCapsA(device, &caps, sizeof(caps));
    }

    MMRESULT OutOpen(HWAVEOUT & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const override
    {
      // With CALLBACK_EVENT the callback argument carries the event handle.
      return waveOutOpen(&handle, device, format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    }

    MMRESULT OutClose(HWAVEOUT handle) const override { return waveOutClose(handle); }

    MMRESULT OutPrepareHeader(HWAVEOUT handle, WAVEHDR & header) const override
    {
      return waveOutPrepareHeader(handle, &header, sizeof(header));
    }

    MMRESULT OutUnprepareHeader(HWAVEOUT handle, WAVEHDR & header) const override
    {
      return waveOutUnprepareHeader(handle, &header, sizeof(header));
    }

    MMRESULT OutWrite(HWAVEOUT handle, WAVEHDR & header) const override
    {
      return waveOutWrite(handle, &header, sizeof(header));
    }

    MMRESULT OutReset(HWAVEOUT handle) const override { return waveOutReset(handle); }

    MMRESULT OutGetPosition(HWAVEOUT handle) const override
    {
      // The position is asked for in samples and then dropped; only the result code is returned.
      MMTIME time = {};
      time.wType = TIME_SAMPLES;
      return waveOutGetPosition(handle, &time, sizeof(time));
    }

    MMRESULT OutSetVolume(HWAVEOUT handle, DWORD volume) const override { return waveOutSetVolume(handle, volume); }

    MMRESULT OutGetVolume(HWAVEOUT handle, DWORD & volume) const override { return waveOutGetVolume(handle, &volume); }

    MMRESULT OutGetErrorText(MMRESULT error, char * text, UINT size) const override
    {
      return waveOutGetErrorTextA(error, text, size);
    }

    UINT InGetNumDevs() const override { return waveInGetNumDevs(); }

    MMRESULT InGetDevCaps(UINT_PTR device, WAVEINCAPSA & caps) const override
    {
      return waveInGetDevCapsA(device, &caps, sizeof(caps));
    }

    MMRESULT InOpen(HWAVEIN & handle, UINT device, const WAVEFORMATEX * format, HANDLE event) const override
    {
      // Opened in the same event mode as the output side.
      return waveInOpen(&handle, device, format, reinterpret_cast<DWORD_PTR>(event), 0, CALLBACK_EVENT);
    }

    MMRESULT InClose(HWAVEIN handle) const override { return waveInClose(handle); }

    MMRESULT InPrepareHeader(HWAVEIN handle, WAVEHDR & header) const override
    {
      return waveInPrepareHeader(handle, &header, sizeof(header));
    }

    MMRESULT InUnprepareHeader(HWAVEIN handle, WAVEHDR & header) const override
    {
      return waveInUnprepareHeader(handle, &header, sizeof(header));
    }

    MMRESULT InAddBuffer(HWAVEIN handle, WAVEHDR & header) const override
    {
      return waveInAddBuffer(handle, &header, sizeof(header));
    }

    MMRESULT InStart(HWAVEIN handle) const override { return waveInStart(handle); }

    MMRESULT InReset(HWAVEIN handle) const override { return waveInReset(handle); }

    MMRESULT InGetPosition(HWAVEIN handle) const override
    {
      // Like OutGetPosition, only the result code is kept.
      MMTIME time = {};
      time.wType = TIME_SAMPLES;
      return waveInGetPosition(handle, &time, sizeof(time));
    }

    MMRESULT InGetErrorText(MMRESULT error, char * text, UINT size) const override
    {
      return waveInGetErrorTextA(error, text, size);
    }
};

} // namespace


const WaveFunctions & WaveFunctions::System()
{
  // A function-local static is built once, on the first call, even when several threads call at
  // the same time. It lives until the program ends, and every caller gets the same object.
  static const SystemWaveFunctions functions;
  return functions;
}
