/*
 * Drives one volume control of a mixer through the function table in MixerApi, which by default
 * holds the system's mixer functions. Open closes any earlier mixer, picks the device and opens
 * it. It then looks for a volume control on the destination line of the kind, and after that on
 * the matching source lines. TakeVolumeControl keeps the control's identifier and sets opened.
 * SetVolume and GetVolume go through ControlDetails with that identifier, and Close, which the
 * destructor also runs, clears the handle and the flag.
 */
#include "gui/Mixer.h"

namespace {

struct LineKind
{
  DWORD destination;
  DWORD source;
};

LineKind LineKindOf(int kind)
{
  // Playing looks at the speakers destination and its wave-out sources; any other kind looks at
  // the wave-in destination and its microphone sources.
  if (kind == CMixer::Playing)
    return { MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT };
  return { MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE };
}

// The system names wide and narrow entry points differently; the API record
// takes the wide ones.
MMRESULT WINAPI SystemGetDevCaps(UINT_PTR device, MIXERCAPSW * caps, UINT size)
{
  return mixerGetDevCapsW(device, caps, size);
}

} // namespace

const MixerApi & SystemMixerApi()
{
  // The order follows the fields of MixerApi.
  static const MixerApi api = { &mixerGetNumDevs,       &SystemGetDevCaps,      &mixerOpen,
                                &mixerGetLineInfoW,     &mixerGetLineControlsW, &mixerGetControlDetailsW,
                                &mixerSetControlDetails, &mixerClose };
  return api;
}


CMixer::CMixer(const MixerApi & api)
  : api(api)
{
}


CMixer::~CMixer()
{
  Close();
}


bool CMixer::Open(int kind, DWORD * minimum, DWORD * maximum, HWND notifyWindow, const wchar_t * deviceName)
{
  // Closing first drops any earlier handle and clears opened, so a failed Open leaves no earlier
  // control in use.
  Close();
  // Without a name device 0 is used; with a name, FindDevice picks the device.
  int device = deviceName != nullptr ? FindDevice(deviceName) : 0;
  // No card of that name: nothing to open.
  if (device < 0)
    return false;
  DWORD_PTR callback = reinterpret_cast<DWORD_PTR>(notifyWindow);
  // Change notices go to the window only when one is given; otherwise the flags ask for no
  // callback.
  if (api.open(&mixer, UINT(device), callback, 0, notifyWindow != nullptr ? CALLBACK_WINDOW : 0) !=
      MMSYSERR_NOERROR) {
    mixer = nullptr;
    return false;
  }

  LineKind lineKind = LineKindOf(kind);
  MIXERLINEW destination = {};
  destination.cbStruct = sizeof destination;
  destination.dwComponentType = lineKind.destination;
  // If the destination line cannot be read the result is false, but the mixer handle stays open
  // until Close or the destructor.
  if (api.getLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &destination,
                      MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return false;
  // The destination line's own volume control is tried before any source line.
  if (TakeVolumeControl(destination, minimum, maximum))
    return true;

  for (DWORD source = 0; source < destination.cConnections; ++source) {
    MIXERLINEW line = {};
    line.cbStruct = sizeof line;
    line.dwDestination = destination.dwDestination;
    line.dwSource = source;
    // Only sources of the matching kind are tried, and the first one with a volume control ends
    // the search; if none has one, opened stays false.
    if (api.getLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) ==
            MMSYSERR_NOERROR &&
        line.dwComponentType == lineKind.source && TakeVolumeControl(line, minimum, maximum))
      break;
  }
  return opened;
}


bool CMixer::TakeVolumeControl(const MIXERLINEW & line, DWORD * minimum, DWORD * maximum)
{
  MIXERCONTROLW control = {};
  control.cbStruct = sizeof control;
  MIXERLINECONTROLSW controls = {};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  // ONEBYTYPE asks for the line's volume control; a line without one makes the call fail.
  if (api.getLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
    return false;
  controlId = control.dwControlID;
  if (minimum != nullptr)
    *minimum = control.Bounds.dwMinimum;
  if (maximum != nullptr)
    *maximum = control.Bounds.dwMaximum;
  opened = true;
  return true;
}


MMRESULT CMixer::ControlDetails(DWORD * value, bool set)
{
  MIXERCONTROLDETAILS_UNSIGNED unsignedValue = { *value };
  MIXERCONTROLDETAILS details = {};
  details.cbStruct = sizeof details;
  details.dwControlID = controlId;
  details.cChannels = 1;
  details.cbDetails = sizeof unsignedValue;
  details.paDetails = &unsignedValue;
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  // Either call leaves the control's value in unsignedValue, which is then copied back to value;
  // with set, that is the value sent.
  MMRESULT result = set ? api.setControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE)
                        : api.getControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  *value = unsignedValue.dwValue;
  return result;
}


void CMixer::SetVolume(DWORD volume)
{
  if (opened)
    ControlDetails(&volume, true);
}


DWORD CMixer::GetVolume()
{
  DWORD volume = 0;
  // The result of ControlDetails is dropped, and a failed read leaves the volume at 0.
  if (opened)
    ControlDetails(&volume, false);
  return volume;
}


bool CMixer::Close()
{
  if (mixer != nullptr) {
    api.close(mixer);
    mixer = nullptr;
  }
  opened = false;
  // Always returns true, also when nothing was open.
  return true;
}


int CMixer::FindDevice(const wchar_t * deviceName) const
{
  UINT count = api.getNumDevs();
  // Devices are tried from 0 upward, and the first match wins.
  for (UINT device = 0; device < count; ++device) {
    MIXERCAPSW caps = {};
    // szPname holds at most 31 characters, so at most 31 are compared: a longer name matches a
    // device whose name equals its first 31 characters.
    if (api.getDevCaps(device, &caps, sizeof caps) == MMSYSERR_NOERROR &&
        wcsncmp(caps.szPname, deviceName, MAXPNAMELEN - 1) == 0)
      return int(device);
  }
  return -1;
}
