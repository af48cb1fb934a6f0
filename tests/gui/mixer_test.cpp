/*
 * Tests CMixer against a table of cards served through a MixerApi whose functions read and write
 * one global FakeMixer. Open handles are the card index plus one, so CardOf maps a handle back to
 * its card. Control values live in a map keyed by control id, and counters record each open and
 * close together with the device, callback and flags passed. The fixture resets the global before
 * each test, and the table-driven test resets it again per case, because the CMixer objects built
 * from fakeApi share it.
 */
#include "gui/Mixer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A mixer of test sound cards: each card has destination lines with source
// lines, and any line may carry a volume control.
struct FakeLine
{
  // Component type, matched against the mixer's queries. lineId must be unique within a card,
  // since FindLine returns the first line with the id.
  DWORD type;
  DWORD lineId;
  // Without volume, FakeLineControls refuses the line, and controlId and maximum are then ignored.
  bool hasVolume;
  DWORD controlId;
  DWORD maximum;
};

struct FakeDestination
{
  // The destination's own line; its index among the card's destinations is reported as
  // dwDestination.
  FakeLine line;
  std::vector<FakeLine> sources;
};

struct FakeCard
{
  std::wstring name;
  std::vector<FakeDestination> destinations;
};

struct FakeMixer
{
  std::vector<FakeCard> cards;
  std::map<DWORD, DWORD> values;
  int openCount = 0;
  int closeCount = 0;
  // UINT(-1) shows that no open has happened yet.
  UINT openedDevice = UINT(-1);
  DWORD_PTR openedCallback = 0;
  DWORD openedFlags = 0;
};

// The API functions take no context of their own, so they all share this one global.
FakeMixer fake;

const FakeCard & CardOf(HMIXEROBJ mixer)
{
  // FakeOpen hands out card index + 1 as the handle, so handle 1 is card 0.
  return fake.cards[reinterpret_cast<UINT_PTR>(mixer) - 1];
}

UINT WINAPI FakeNumDevs()
{
  return UINT(fake.cards.size());
}

MMRESULT WINAPI FakeDevCaps(UINT_PTR device, MIXERCAPSW * caps, UINT)
{
  if (device >= fake.cards.size())
    return MMSYSERR_BADDEVICEID;
  // Copies at most MAXPNAMELEN - 1 characters and terminates the last slot, so a longer card name
  // is cut to 31 characters.
  wcsncpy(caps->szPname, fake.cards[device].name.c_str(), MAXPNAMELEN - 1);
  caps->szPname[MAXPNAMELEN - 1] = 0;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeOpen(HMIXER * mixer, UINT device, DWORD_PTR callback, DWORD_PTR, DWORD flags)
{
  if (device >= fake.cards.size())
    return MMSYSERR_BADDEVICEID;
  ++fake.openCount;
  fake.openedDevice = device;
  fake.openedCallback = callback;
  fake.openedFlags = flags;
  *mixer = reinterpret_cast<HMIXER>(UINT_PTR(device + 1));
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeLineInfo(HMIXEROBJ mixer, MIXERLINEW * line, DWORD flags)
{
  EXPECT_TRUE(flags & MIXER_OBJECTF_HMIXER);
  const FakeCard & card = CardOf(mixer);
  // A component-type query returns the first destination of that type, with its index, line id and
  // number of sources. A card with no such destination reports MIXERR_INVALLINE.
  if ((flags & MIXER_GETLINEINFOF_QUERYMASK) == MIXER_GETLINEINFOF_COMPONENTTYPE) {
    for (size_t index = 0; index < card.destinations.size(); ++index) {
      if (card.destinations[index].line.type == line->dwComponentType) {
        line->dwDestination = DWORD(index);
        line->dwLineID = card.destinations[index].line.lineId;
        line->cConnections = DWORD(card.destinations[index].sources.size());
        return MMSYSERR_NOERROR;
      }
    }
    return MIXERR_INVALLINE;
  }
  if ((flags & MIXER_GETLINEINFOF_QUERYMASK) == MIXER_GETLINEINFOF_SOURCE) {
    // .at throws std::out_of_range for a destination or source index the card lacks, instead of
    // reading past the vectors.
    const FakeLine & source = card.destinations.at(line->dwDestination).sources.at(line->dwSource);
    line->dwComponentType = source.type;
    line->dwLineID = source.lineId;
    return MMSYSERR_NOERROR;
  }
  return MMSYSERR_INVALFLAG;
}

// Checks each destination's line, then its sources, in order, and returns null when no line has
// the id.
const FakeLine * FindLine(const FakeCard & card, DWORD lineId)
{
  for (const FakeDestination & destination : card.destinations) {
    if (destination.line.lineId == lineId)
      return &destination.line;
    for (const FakeLine & source : destination.sources) {
      if (source.lineId == lineId)
        return &source;
    }
  }
  return nullptr;
}

MMRESULT WINAPI FakeLineControls(HMIXEROBJ mixer, MIXERLINECONTROLSW * controls, DWORD flags)
{
  // The mixer is expected to ask for exactly one control by type, and only for a volume control.
  EXPECT_EQ(DWORD(MIXER_GETLINECONTROLSF_ONEBYTYPE), flags & MIXER_GETLINECONTROLSF_QUERYMASK);
  EXPECT_EQ(DWORD(MIXERCONTROL_CONTROLTYPE_VOLUME), controls->dwControlType);
  const FakeLine * line = FindLine(CardOf(mixer), controls->dwLineID);
  // Both an unknown line and a line without volume report MIXERR_INVALCONTROL.
  if (line == nullptr || !line->hasVolume)
    return MIXERR_INVALCONTROL;
  controls->pamxctrl->dwControlID = line->controlId;
  // The minimum is always 0, which the tests check after a successful open.
  controls->pamxctrl->Bounds.dwMinimum = 0;
  controls->pamxctrl->Bounds.dwMaximum = line->maximum;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeGetDetails(HMIXEROBJ, MIXERCONTROLDETAILS * details, DWORD)
{
  EXPECT_EQ(1u, details->cChannels);
  // operator[] reads an unset control as 0 and also inserts it, so a read shows up in the map.
  static_cast<MIXERCONTROLDETAILS_UNSIGNED *>(details->paDetails)->dwValue = fake.values[details->dwControlID];
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeSetDetails(HMIXEROBJ, MIXERCONTROLDETAILS * details, DWORD)
{
  fake.values[details->dwControlID] = static_cast<MIXERCONTROLDETAILS_UNSIGNED *>(details->paDetails)->dwValue;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI FakeClose(HMIXER)
{
  ++fake.closeCount;
  return MMSYSERR_NOERROR;
}

// The function pointers are assigned positionally, in MixerApi's member order.
const MixerApi fakeApi = { &FakeNumDevs,      &FakeDevCaps,    &FakeOpen,       &FakeLineInfo,
                           &FakeLineControls, &FakeGetDetails, &FakeSetDetails, &FakeClose };

const DWORD Speakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
const DWORD WaveIn = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
const DWORD WaveOut = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
const DWORD Microphone = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
const DWORD Synthesizer = MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
const DWORD LineIn = MIXERLINE_COMPONENTTYPE_SRC_LINE;

class MixerTest : public ::testing::Test
{
  protected:
    void SetUp() override { fake = FakeMixer(); }
};

} // namespace

TEST_F(MixerTest, TakesTheVolumeControlOfTheLineTheCardOffers)
{
  struct Case
  {
    const char * what;
    int kind;
    FakeCard card;
    bool opened;
    DWORD controlId;
    DWORD maximum;
  };
  // Each card is { name, destinations }, each destination is { line, sources }, and each line is {
  // type, line id, has volume, control id, maximum }. In the second case the speakers have no
  // volume, so source 12 (wave-out) is expected, not the synthesizer listed before it.
  const Case cases[] = {
    { "speakers with a master volume", CMixer::Playing,
      { L"Card", { { { Speakers, 10, true, 100, 65535 }, { { WaveOut, 11, true, 101, 255 } } } } }, true, 100, 65535 },
    { "no master volume: the wave-out source", CMixer::Playing,
      { L"Card", { { { Speakers, 10, false, 0, 0 }, { { Synthesizer, 11, true, 101, 99 }, { WaveOut, 12, true, 102, 255 } } } } },
      true, 102, 255 },
    { "a wave-out source without volume is passed over", CMixer::Playing,
      { L"Card", { { { Speakers, 10, false, 0, 0 }, { { WaveOut, 11, false, 0, 0 }, { WaveOut, 12, true, 102, 77 } } } } },
      true, 102, 77 },
    { "recording from the microphone source", CMixer::Recording,
      { L"Card", { { { Speakers, 10, true, 100, 1 }, {} }, { { WaveIn, 20, false, 0, 0 }, { { LineIn, 21, true, 201, 5 }, { Microphone, 22, true, 202, 1000 } } } } },
      true, 202, 1000 },
    { "any kind but 1 records", 7,
      { L"Card", { { { WaveIn, 20, true, 200, 300 }, {} } } }, true, 200, 300 },
    { "no line of the kind", CMixer::Recording,
      { L"Card", { { { Speakers, 10, true, 100, 1 }, {} } } }, false, 0, 0 },
    { "no volume anywhere", CMixer::Playing,
      { L"Card", { { { Speakers, 10, false, 0, 0 }, { { LineIn, 11, true, 101, 5 } } } } }, false, 0, 0 },
  };
  for (const Case & test : cases) {
    SCOPED_TRACE(test.what);
    fake = FakeMixer();
    fake.cards.push_back(test.card);
    // Seeding the expected control with 1234 shows that GetVolume reads that control. For failing
    // cases the seed lands on id 0 and is cleared below.
    fake.values[test.controlId] = 1234;
    CMixer mixer(fakeApi);
    // Both start at 9, so a successful open must overwrite them.
    DWORD minimum = 9;
    DWORD maximum = 9;
    EXPECT_EQ(test.opened, mixer.Open(test.kind, &minimum, &maximum, nullptr, nullptr));
    if (test.opened) {
      EXPECT_EQ(0u, minimum);
      EXPECT_EQ(test.maximum, maximum);
      EXPECT_EQ(1234u, mixer.GetVolume());
      mixer.SetVolume(42);
      EXPECT_EQ(42u, fake.values[test.controlId]);
    } else {
      // With the map empty, any read or write through the API would add an entry. GetVolume must
      // therefore return 0, and SetVolume must leave the map empty.
      fake.values.clear();
      EXPECT_EQ(0u, mixer.GetVolume());
      mixer.SetVolume(42);
      EXPECT_TRUE(fake.values.empty());
    }
  }
}

TEST_F(MixerTest, ChoosesTheCardByItsFirst31Characters)
{
  const FakeDestination speakers = { { Speakers, 10, true, 100, 255 }, {} };
  // The second name is exactly 31 characters, the most FakeDevCaps can report.
  fake.cards = { { L"First card", { speakers } },
                 { L"A product name of thirty-one ch", { speakers } },
                 { L"Third", { speakers } } };
  CMixer mixer(fakeApi);
  EXPECT_EQ(0, mixer.FindDevice(L"First card"));
  EXPECT_EQ(2, mixer.FindDevice(L"Third"));
  // A longer name matches on its first 31 characters. "First" does not match "First card", so a
  // shorter prefix is not enough.
  EXPECT_EQ(1, mixer.FindDevice(L"A product name of thirty-one characters and more"));
  EXPECT_EQ(-1, mixer.FindDevice(L"First"));
  EXPECT_EQ(-1, mixer.FindDevice(L"No such card"));

  EXPECT_TRUE(mixer.Open(CMixer::Playing, nullptr, nullptr, nullptr, L"Third"));
  EXPECT_EQ(2u, fake.openedDevice);
  // A null name opens device 0.
  EXPECT_TRUE(mixer.Open(CMixer::Playing, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(0u, fake.openedDevice);

  int opens = fake.openCount;
  EXPECT_FALSE(mixer.Open(CMixer::Playing, nullptr, nullptr, nullptr, L"No such card"));
  // An unmatched name fails without calling the open function.
  EXPECT_EQ(opens, fake.openCount);
  EXPECT_EQ(0u, mixer.GetVolume());
}

TEST_F(MixerTest, NotifiesTheWindowAndClosesOnEveryOpenAndAtTheEnd)
{
  fake.cards = { { L"Card", { { { Speakers, 10, true, 100, 255 }, {} } } } };
  {
    CMixer mixer(fakeApi);
    // The handle is never used as a window; FakeOpen only records it as the callback.
    HWND window = reinterpret_cast<HWND>(UINT_PTR(0x1234));
    EXPECT_TRUE(mixer.Open(CMixer::Playing, nullptr, nullptr, window, nullptr));
    EXPECT_EQ(DWORD_PTR(0x1234), fake.openedCallback);
    EXPECT_EQ(DWORD(CALLBACK_WINDOW), fake.openedFlags);
    EXPECT_EQ(0, fake.closeCount);

    // The card has no wave-in destination, so this open fails. The handle from the playing open is
    // still closed, and with no window the flags are 0.
    EXPECT_FALSE(mixer.Open(CMixer::Recording, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, fake.openedFlags);
    EXPECT_EQ(1, fake.closeCount);
    EXPECT_TRUE(mixer.Close());
    // The failed open still left a handle open, and Close releases it. The second Close finds
    // nothing to close.
    EXPECT_EQ(2, fake.closeCount);
    EXPECT_TRUE(mixer.Close());
    EXPECT_EQ(2, fake.closeCount);
    EXPECT_TRUE(mixer.Open(CMixer::Playing, nullptr, nullptr, nullptr, nullptr));
  }
  // Leaving the scope closes the handle from the last open.
  EXPECT_EQ(3, fake.closeCount);
}

TEST_F(MixerTest, OpensTheSystemsMixer)
{
  CMixer mixer;
  // No card on the machine is expected to carry this name, so the open fails and the volume reads
  // 0.
  EXPECT_FALSE(mixer.Open(CMixer::Playing, nullptr, nullptr, nullptr, L"No card has this name"));
  EXPECT_EQ(0u, mixer.GetVolume());
  // Whatever cards the machine has, opening the first one neither fails
  // badly nor leaves a handle behind.
  DWORD minimum = 0;
  DWORD maximum = 0;
  if (mixer.Open(CMixer::Playing, &minimum, &maximum, nullptr, nullptr)) {
    EXPECT_LE(minimum, maximum);
  }
  EXPECT_TRUE(mixer.Close());
}
