// A call whose protocol leg talks to ffmpeg on loopback: ffmpeg sends a PCMU
// tone that the local loudspeaker plays and records the local microphone;
// digits of the local user show as telephone events in a capture, also while
// the microphone is silent.
#include "tel/call/call_doubles.h"

#include "common/wait_until.h"
#include "tel/rtp/free_ports.h"
#include "tel/rtp/peer_waits.h"
#include "tel/rtp/tone_analysis.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

TEST(FfmpegPeer, HearsTheLocalMicrophoneAndIsHeardWithDigitsAsEvents)
{
  TestSound::SetMicSilent(false);
  TestSound::ClearPlayed();
  TestManager manager;
  TestPCSSEndPoint * pc = new TestPCSSEndPoint(manager);
  DoubleEndPoint * sip = new DoubleEndPoint(manager);
  // Four ports starting at an even one bound the call's RTP range; ffmpeg's own pair becomes the
  // double's remote media port.
  const WORD rtpBase = FreeEvenPorts(4);
  manager.SetRtpIpPorts(rtpBase, rtpBase + 4);
  const WORD ffmpegPort = FreeEvenPorts(2);
  sip->remoteMediaPort = ffmpegPort;
  (void)pc;

  TempDirectory folder;
  HostProcess capture;
  // tshark captures both of ffmpeg's ports, and the test waits for "Capturing on" so no packet
  // goes unseen.
  ASSERT_TRUE(capture.Start("tshark", "tshark -i lo -f \"udp and portrange " + std::to_string(ffmpegPort) + "-" +
                                          std::to_string(ffmpegPort + 1) + "\" -w cap.pcapng",
                            folder.Path()));
  ASSERT_TRUE(WaitForLogText(capture, "Capturing on")) << ReadFile(capture.LogFile());

  {
    std::ofstream sdp(folder.File("recv.sdp"));
    // The SDP tells ffmpeg to take PCMU, payload type 0, at 8000 Hz on ffmpegPort.
    sdp << "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=call\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        << "m=audio " << ffmpegPort << " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  }
  HostProcess receiver;
  // The receiver records six seconds as raw 16-bit mono at 8000 Hz; the call starts only once its
  // port is open.
  ASSERT_TRUE(receiver.Start("ffmpeg-in", "ffmpeg -nostdin -loglevel error -protocol_whitelist file,udp,rtp"
                                          " -localaddr 127.0.0.1 -listen_timeout 2 -i recv.sdp -t 6"
                                          " -f s16le -ar 8000 -ac 1 -y out.raw",
                             folder.Path()));
  ASSERT_TRUE(WaitForHostPort(ffmpegPort, folder));

  PString token;
  TelConnection::CallEndReason reason;
  ASSERT_TRUE(manager.SetUpCall(PString("pc:") + TestSound::SpeakerA + "\t" + TestSound::MicA, "sip:100",
                                token, reason));
  // The local party was named first, so the local leg is index 0 and the protocol leg index 1.
  PSafePtr<TelCall> call = manager.FindCallWithLock(token, ModeReference);
  PSafePtr<DoubleConnection> remote(call->GetConnection(1, ModeReference));
  PSafePtr<TelPCSSConnection> local(call->GetConnection(0, ModeReference));
  ASSERT_NE(remote, nullptr);
  // Alerting then answer from the double bring the call to established, after which the leg's RTP
  // session gives the port ffmpeg must send to.
  remote->RemoteAlerting();
  remote->RemoteAnswer();
  ASSERT_TRUE(manager.IsCallEstablished(token));
  PSafePtr<RTP_Session> session = remote->GetSession();
  ASSERT_NE(session, nullptr);
  const WORD ourPort = static_cast<RTP_UDP &>(*session).GetLocalDataPort();

  std::ostringstream send;
  // ffmpeg paces (-re) a 440 Hz tone for four seconds in 160-sample PCMU frames to our data port.
  send << "ffmpeg -nostdin -loglevel error -re -f lavfi"
       << " -i sine=frequency=440:sample_rate=8000:samples_per_frame=160:duration=4 -ac 1 -c:a pcm_mulaw"
       << " -f rtp \"rtp://127.0.0.1:" << ourPort << "?localaddr=127.0.0.1\"";
  HostProcess sender;
  ASSERT_TRUE(sender.Start("ffmpeg-out", send.str(), folder.Path()));

  // ffmpeg's tone on the loudspeaker, then a digit while the microphone
  // talks and one while it is silent.
  const auto toneAtSpeaker = [] {
    const std::vector<short> played = TestSound::Played(TestSound::SpeakerA);
    // The last 4000 samples, half a second at 8000 Hz, must be mostly 440 Hz.
    return played.size() > 4000 && ToneShare(std::vector<short>(played.end() - 4000, played.end()), 440) > 0.5;
  };
  EXPECT_TRUE(WaitUntil(toneAtSpeaker));
  TelRFC2833Proto & events = *remote->GetRFC2833Handler();
  local->OnUserInputTone('5', 100);
  // The sender's return to idle marks the digit's event as fully sent before the next step.
  ASSERT_TRUE(WaitUntil([&] { return events.GetTransmitState() == TelRFC2833Proto::StateIdle; }));
  TestSound::SetMicSilent(true);
  // The second digit waits until the silence detector leaves its talk burst, so it goes out during
  // silence.
  ASSERT_TRUE(WaitUntil([&] { return !static_cast<TestPCSSConnection &>(*local).GetSilenceDetector()->IsInTalkBurst(); }));
  local->OnUserInputTone('9', 100);
  ASSERT_TRUE(WaitUntil([&] { return events.GetTransmitState() == TelRFC2833Proto::StateIdle; }));

  // The sender ends first, then the call is cleared, and the receiver exits after its six seconds,
  // before the capture stops.
  EXPECT_TRUE(WaitForExit(sender)) << ReadFile(sender.LogFile());
  EXPECT_TRUE(manager.ClearCallSynchronous(token, TelConnection::EndedByLocalUser));
  EXPECT_TRUE(WaitForExit(receiver)) << ReadFile(receiver.LogFile());
  receiver.Stop();
  capture.Stop();

  // ffmpeg recorded the microphone's tone from the start of the call.
  const std::string raw = ReadFile(folder.File("out.raw"));
  // Two bytes per sample; at least 8000 samples, one second, are required, and samples 1000 to
  // 5000 span 0.125 s to 0.625 s.
  std::vector<short> recorded(raw.size() / 2);
  memcpy(recorded.data(), raw.data(), recorded.size() * 2);
  ASSERT_GE(recorded.size(), 8000u) << ReadFile(receiver.LogFile());
  const std::vector<short> start(recorded.begin() + 1000, recorded.begin() + 5000);
  EXPECT_GT(ToneShare(start, TestSound::MicFrequency(TestSound::MicA)), 0.5);

  // Both digits crossed the wire as telephone events with their end packets.
  std::string output;
  const std::string decode = "tshark -r cap.pcapng -o rtpevent.event_payload_type_value:101 -d udp.port==" +
                             std::to_string(ffmpegPort) + ",rtp 2>/dev/null";
  // Payload type 101 is decoded as events on ffmpegPort, and only the ids of end-of-event packets
  // are listed.
  ASSERT_EQ(0, RunHostCommand(decode + " -Y \"rtpevent.end_of_event == 1\" -T fields -e rtpevent.event_id",
                              folder.Path(), 60000, &output)) << output;
  EXPECT_NE(output.find("5"), std::string::npos) << output;
  EXPECT_NE(output.find("9"), std::string::npos) << output;
  // The expert report must name no malformed packet.
  ASSERT_EQ(0, RunHostCommand(decode + " -q -z expert,error", folder.Path(), 60000, &output)) << output;
  EXPECT_EQ(output.find("Malformed"), std::string::npos) << output;
}

}  // namespace
