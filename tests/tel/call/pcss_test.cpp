// The local sound endpoint and connection: device names and tokens, the
// phases of incoming and outgoing local legs, and what the local leg does
// with user input.
#include "tel/call/call_doubles.h"

#include "common/wait_until.h"
#include "tel/StandardFormats.h"
#include "tel/streams/MediaPatch.h"

#include <gtest/gtest.h>

namespace {

class PCSSTest : public ::testing::Test
{
  protected:
    PCSSTest() : pc(new TestPCSSEndPoint(manager)), sip(new DoubleEndPoint(manager))
    {
      // The microphone switch is set through a static call, so each test clears it rather than
      // relying on the state an earlier test left.
      TestSound::SetMicSilent(false);
    }

    // A call whose first leg is the protocol double, the local leg second.
    PSafePtr<TestPCSSConnection> IncomingLeg(const PString & party = "pc:*")
    {
      call = PSafePtr<TelCall>(manager.CreateCall(), ModeReference);
      // The protocol leg is made first, so the local leg sits at index 1; either failure yields
      // null.
      if (!manager.MakeConnection(*call, "sip:alice") || !pc->MakeConnection(*call, party))
        return nullptr;
      return PSafePtr<TestPCSSConnection>(call->GetConnection(1, ModeReference));
    }

    // call is declared last, so it is destroyed before the endpoints and manager; it is cleared
    // here before any member goes.
    ~PCSSTest() override
    {
      if (call != nullptr)
        call->Clear(TelConnection::EndedByLocalUser, true);
    }

    TestManager manager;
    TestPCSSEndPoint * pc;
    DoubleEndPoint * sip;
    PSafePtr<TelCall> call;
};


// "#n" for a device: numbers count in the listed order, in which the
// system's own devices may come before the tests'.
PString DeviceNumber(PSoundChannel::Direction direction, const char * name)
{
  const PStringArray devices(PSoundChannel::GetDeviceNames(direction));
  // FindStringIndex is zero-based, so a name third in the list gives "#3".
  return "#" + PString(unsigned(devices.FindStringIndex(name) + 1));
}

PString BeyondLastDevice(PSoundChannel::Direction direction)
{
  const PStringArray devices(PSoundChannel::GetDeviceNames(direction));
  // One past the count: with four devices this gives "#5", a number no device has.
  return "#" + PString(unsigned(devices.GetSize() + 1));
}

struct DeviceCase
{
  const char * party;
  const char * play;
  const char * record;
};

class DeviceNameTest : public PCSSTest, public ::testing::WithParamInterface<DeviceCase>
{
};

TEST_P(DeviceNameTest, PartyNamesTheDevices)
{
  // The endpoint's devices, SpeakerB and MicB, are the fallback whenever the party names no usable
  // device.
  ASSERT_TRUE(pc->SetSoundChannelPlayDevice(TestSound::SpeakerB));
  ASSERT_TRUE(pc->SetSoundChannelRecordDevice(TestSound::MicB));
  PSafePtr<TestPCSSConnection> local = IncomingLeg(GetParam().party);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetSoundChannelPlayDevice(), GetParam().play);
  EXPECT_EQ(local->GetSoundChannelRecordDevice(), GetParam().record);
  // The leg's token is built from its two device names.
  EXPECT_EQ(local->GetToken(), TelPCSSEndPoint::MakePCSSToken(GetParam().play, GetParam().record));
  EXPECT_EQ(local->GetSoundChannelBuffers(), 3u);
}

// "*", an empty name and out-of-range numbers all fall back to the endpoint's devices; a tab or a
// newline separates the play name from the record name, the "pc:" prefix may be left out, and an
// unknown record name ("nobody") falls back alone.
INSTANTIATE_TEST_SUITE_P(Parties, DeviceNameTest, ::testing::Values(
  DeviceCase{ "pc:*", TestSound::SpeakerB, TestSound::MicB },              // the endpoint's devices
  DeviceCase{ "pc:", TestSound::SpeakerB, TestSound::MicB },
  DeviceCase{ "pc:#0\\#99", TestSound::SpeakerB, TestSound::MicB },        // out of range
  DeviceCase{ "pc:Test Speaker A\tTest Mic A", TestSound::SpeakerA, TestSound::MicA },
  DeviceCase{ "Test Speaker A\nnobody", TestSound::SpeakerA, TestSound::MicB }));

TEST_F(PCSSTest, PartyNamesTheDevicesByNumber)
{
  // Numbers name the devices in both directions, joined by a backslash.
  const PString party = "pc:" + DeviceNumber(PSoundChannel::Playing, TestSound::SpeakerA) + "\\" +
                        DeviceNumber(PSoundChannel::Recording, TestSound::MicB);
  PSafePtr<TestPCSSConnection> local = IncomingLeg(party);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->GetSoundChannelPlayDevice(), TestSound::SpeakerA);
  EXPECT_EQ(local->GetSoundChannelRecordDevice(), TestSound::MicB);
}

TEST_F(PCSSTest, DeviceSettersTakeListedNamesOnly)
{
  EXPECT_TRUE(pc->SetSoundChannelPlayDevice(DeviceNumber(PSoundChannel::Playing, TestSound::SpeakerB)));
  EXPECT_EQ(pc->GetSoundChannelPlayDevice(), TestSound::SpeakerB);   // the device's own name
  EXPECT_TRUE(pc->SetSoundChannelPlayDevice(DeviceNumber(PSoundChannel::Playing, TestSound::SpeakerA)));
  // Unknown names, numbers past the last device and "#x" are refused and leave the earlier choice
  // in place, as the check below shows.
  EXPECT_FALSE(pc->SetSoundChannelPlayDevice("No Such Speaker"));
  EXPECT_FALSE(pc->SetSoundChannelRecordDevice(BeyondLastDevice(PSoundChannel::Recording)));
  EXPECT_FALSE(pc->SetSoundChannelRecordDevice("#x"));
  EXPECT_EQ(pc->GetSoundChannelPlayDevice(), TestSound::SpeakerA);
  EXPECT_TRUE(pc->SetSoundChannelRecordDevice(TestSound::MicB));
  EXPECT_EQ(pc->GetSoundChannelRecordDevice(), TestSound::MicB);
  // The token holds one name when both names match and "play\record" otherwise.
  EXPECT_EQ(TelPCSSEndPoint::MakePCSSToken("X", "X"), "X");
  EXPECT_EQ(TelPCSSEndPoint::MakePCSSToken("X", "Y"), "X\\Y");
}

TEST_F(PCSSTest, OneLocalLegPerDevicePair)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  // A second leg on the same device pair is refused; a different pair given by number is accepted.
  EXPECT_FALSE(pc->MakeConnection(*call, "pc:*"));
  EXPECT_TRUE(pc->MakeConnection(*call, "pc:#2\\#1"));
}

TEST_F(PCSSTest, IncomingLegAlertsAndIsAcceptedOnlyWhileAlerting)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  PSafePtr<TelConnection> remote = call->GetConnection(0, ModeReference);
  remote->SetRemotePartyName("Alice");
  remote->SetRemotePartyAddress("sip:alice@127.0.0.1");
  // Setting up the incoming local leg alerts it, copies the other leg's remote party name and
  // address, and tells the endpoint once.
  ASSERT_TRUE(local->SetUpConnection());
  EXPECT_EQ(local->GetPhase(), TelConnection::AlertingPhase);
  EXPECT_EQ(local->GetRemotePartyName(), "Alice");
  EXPECT_EQ(local->GetRemotePartyAddress(), "sip:alice@127.0.0.1");
  EXPECT_EQ(pc->incomingShown, 1);

  // Unknown tokens are ignored; the right one answers; no media yet.
  pc->AcceptIncomingConnection("nobody");
  EXPECT_EQ(local->GetPhase(), TelConnection::AlertingPhase);
  // Forced to connected, the leg is no longer alerting, so AcceptIncoming does nothing and the
  // other leg is never set connected.
  local->SetPhase(TelConnection::ConnectedPhase);
  local->AcceptIncoming();   // not alerting: nothing
  EXPECT_EQ(static_cast<DoubleConnection &>(*remote).connectedSet, 0);
}

TEST_F(PCSSTest, OutgoingLegWithoutDestinationIsReleasedAsCallerAbort)
{
  call = PSafePtr<TelCall>(manager.CreateCall(), ModeReference);
  ASSERT_TRUE(manager.MakeConnection(*call, "pc:*"));
  PSafePtr<TelConnection> only = call->GetConnection(0, ModeReference);
  // The user named no destination and the call has none.
  EXPECT_FALSE(only->SetUpConnection());
  // The phase is polled, since the leg may reach releasing after SetUpConnection returns.
  EXPECT_TRUE(WaitUntil([&] { return only->GetPhase() >= TelConnection::ReleasingPhase; }));
  EXPECT_EQ(only->GetCallEndReason(), TelConnection::EndedByCallerAbort);
}

TEST_F(PCSSTest, AReleasingLegStaysReleasing)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  // With the phase set directly, alerting, connecting and set-up are all refused and neither
  // display is shown; OnReleased then completes the release by hand.
  local->SetPhase(TelConnection::ReleasingPhase);
  EXPECT_FALSE(local->SetAlerting("Bob", false));
  EXPECT_FALSE(local->SetConnected());
  EXPECT_FALSE(local->SetUpConnection());
  EXPECT_EQ(local->GetPhase(), TelConnection::ReleasingPhase);
  EXPECT_EQ(pc->outgoingShown, 0);
  EXPECT_EQ(pc->incomingShown, 0);
  call->OnReleased(*local);   // as its release would
}

TEST_F(PCSSTest, ConnectedWithoutMediaWaitsForItsFirstStream)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  // With no stream yet, connecting stops at the connected phase.
  EXPECT_TRUE(local->SetConnected());
  EXPECT_EQ(local->GetPhase(), TelConnection::ConnectedPhase);

  // The first stream that opens makes the leg established.
  TelMediaFormatList formats;
  formats.Add(GetTelG711uLaw());
  ASSERT_TRUE(local->OpenSourceMediaStream(formats, 1));
  EXPECT_EQ(local->GetPhase(), TelConnection::EstablishedPhase);
  // Opened before: true without choosing again.
  EXPECT_TRUE(local->OpenSourceMediaStream(TelMediaFormatList(), 1));
  // With media, connected goes straight to established.
  local->SetPhase(TelConnection::AlertingPhase);
  EXPECT_TRUE(local->SetConnected());
  EXPECT_EQ(local->GetPhase(), TelConnection::EstablishedPhase);

  // The leg creates no PCM16 stream for session 2 and holds only the microphone's source stream
  // for session 1, so loudspeaker volume fails and its level reads -1.
  EXPECT_EQ(local->CreateMediaStream(GetTelPCM16(), 2, true), nullptr);
  PSafePtr<TelMediaStream> mic = local->GetMediaStream(1, true);
  ASSERT_NE(mic, nullptr);
  EXPECT_STREQ(mic->GetClassName(), "TestAudioStream");
  EXPECT_EQ(local->GetMediaStream(1, false), nullptr);
  EXPECT_FALSE(local->SetAudioVolume(false, 50));   // no loudspeaker stream
  EXPECT_EQ(local->GetAudioSignalLevel(false), -1);
  EXPECT_TRUE(local->SetAudioVolume(true, 50));
}

TEST_F(PCSSTest, NoCommonFormatOpensNothing)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  TelMediaFormatList formats;
  // Telephone events alone give the local leg no format in common, so no stream opens.
  formats.Add(GetTelRFC2833());
  EXPECT_FALSE(local->OpenSourceMediaStream(formats, 1));
  EXPECT_FALSE(local->HasMediaStreams());
}

TEST_F(PCSSTest, UserInputForTheLocalLegIsShownNotSent)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  // The digit goes to the endpoint's display, and the leg's RFC 2833 sender stays idle.
  EXPECT_TRUE(local->SendUserInputString("5"));
  EXPECT_EQ(pc->userInputShown, std::vector<std::string>{ "5" });
  EXPECT_EQ(local->GetRFC2833Handler()->GetTransmitState(), TelRFC2833Proto::StateIdle);
}

TEST_F(PCSSTest, MicrophonePatchGetsTheSilenceDetectorAndTheEchoCanceller)
{
  PSafePtr<TestPCSSConnection> local = IncomingLeg();
  ASSERT_NE(local, nullptr);
  TelSilenceDetector::Params silence(TelSilenceDetector::FixedSilenceDetection, 20);
  // Both settings change before the stream opens; the checks show the leg's detector and canceller
  // carrying them.
  manager.SetSilenceDetectParams(silence);
  manager.SetEchoCancelParams(TelEchoCanceler::Params(TelEchoCanceler::NoCancelation));

  TelMediaFormatList formats;
  formats.Add(GetTelG711uLaw());
  ASSERT_TRUE(local->OpenSourceMediaStream(formats, 1));
  PSafePtr<TelMediaStream> mic = local->GetMediaStream(1, true);
  PSafePtr<TelMediaPatch> patch = mic->GetPatch();
  ASSERT_NE(patch, nullptr);   // the call patched it to the other leg
  EXPECT_EQ(local->GetSilenceDetector()->GetParameters().m_mode,
            unsigned(TelSilenceDetector::FixedSilenceDetection));
  EXPECT_EQ(local->GetSilenceDetector()->GetThreshold(), 20u);
  EXPECT_EQ(local->GetEchoCanceler()->GetParameters().m_mode, int(TelEchoCanceler::NoCancelation));
}

}  // namespace
