// The media path against real peers on loopback: ffmpeg sends a tone as RTP
// and receives the project's tone; tshark checks what goes on the wire; the
// STUN server of the network suite maps a socket pair.
#include "tel/rtp/RTP_UDP.h"

#include "common/host_command.h"
#include "common/wait_until.h"
#include "common/temp_directory.h"
#include "pbase/network/stun/stunclient.h"
#include "tel/StandardFormats.h"
#include "tel/rtp/free_ports.h"
#include "tel/rtp/peer_waits.h"
#include "tel/rtp/tone_analysis.h"
#include "tel/streams/MediaPatch.h"
#include "tel/streams/RTPMediaStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// A session that keeps the sender reports it receives and can send a
// report at once.
class PeerSession : public RTP_UDP
{
  public:
    PeerSession() : RTP_UDP(1) { }

    void OnRxSenderReport(const SenderReport & sender, const ReceiverReportArray & reports) override
    {
      std::lock_guard<std::mutex> lock(mutex);
      senderReports.push_back(sender);
      RTP_UDP::OnRxSenderReport(sender, reports);
    }

    size_t SenderReports()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return senderReports.size();
    }

    bool ReportNow()
    {
      m_reportTimer.Stop();
      return SendReport();
    }

    SendReceiveStatus OnReceiveData(const RTP_DataFrame & frame) override
    {
      {
        std::lock_guard<std::mutex> lock(mutex);
        arrivals.push_back(frame.GetSequenceNumber());
      }
      return RTP_UDP::OnReceiveData(frame);
    }

    // The packets missing between those that arrived (they arrive in order
    // on loopback). A loaded machine may drop some before the session reads.
    DWORD MissingBetweenArrivals()
    {
      std::lock_guard<std::mutex> lock(mutex);
      DWORD missing = 0;
      for (size_t i = 1; i < arrivals.size(); ++i)
        missing += static_cast<WORD>(arrivals[i] - arrivals[i - 1] - 1);
      return missing;
    }

    std::mutex mutex;
    std::vector<SenderReport> senderReports;
    std::vector<WORD> arrivals;
};

// Linear audio sink that plays at the pace of a device and keeps what it got.
class PacedSink : public TelMediaStream
{
  public:
    PacedSink() : TelMediaStream(GetTelPCM16(), 1, false) { }

    bool WritePacket(RTP_DataFrame & packet) override
    {
      const short * samples = reinterpret_cast<const short *>(packet.GetPayloadPtr());
      const PINDEX count = packet.GetPayloadSize() / 2;
      {
        std::lock_guard<std::mutex> lock(mutex);
        received.insert(received.end(), samples, samples + count);
      }
      pacer.Play(count);
      return true;
    }
    bool IsSynchronous() const override { return true; }

    std::vector<short> Received()
    {
      std::lock_guard<std::mutex> lock(mutex);
      return received;
    }

    RealTimePacer pacer;
    std::mutex mutex;
    std::vector<short> received;
};

// Linear audio source of a 1 kHz tone at the pace of a device; ends after
// the given number of samples.
class ToneSource : public TelMediaStream
{
  public:
    explicit ToneSource(size_t total) : TelMediaStream(GetTelPCM16(), 1, true), total(total) { }

    bool ReadData(BYTE * data, PINDEX size, PINDEX & length) override
    {
      if (produced >= total)
        return false;
      short * samples = reinterpret_cast<short *>(data);
      const PINDEX count = size / 2;
      for (PINDEX i = 0; i < count; ++i, ++produced)
        samples[i] = static_cast<short>(8000 * std::sin(2 * 3.14159265358979323846 * 1000 * produced / 8000.0));
      length = count * 2;
      pacer.Play(count);
      return true;
    }
    bool IsSynchronous() const override { return true; }

    RealTimePacer pacer;
    size_t total;
    size_t produced = 0;
};

struct Codec
{
  const TelMediaFormat & (*format)();
  const char * ffmpegCodec;
};

class FfmpegSendsTone : public testing::TestWithParam<Codec>
{
};

} // namespace

TEST_P(FfmpegSendsTone, ThroughJitterBufferDecoderAndPatch)
{
  const TelMediaFormat & format = GetParam().format();
  PeerSession session;
  ASSERT_TRUE(session.Open(Loopback, FreeEvenPorts(2), 0, 0));

  PSafePtr<TelRTPMediaStream> source(new TelRTPMediaStream(format, true, session, 50, 250));
  source->SetAutoDelete();
  PSafePtr<PacedSink> sink(new PacedSink);
  sink->SetAutoDelete();
  PSafePtr<TelMediaPatch> patch(new TelMediaPatch(*source));
  patch->SetAutoDelete();
  ASSERT_TRUE(patch->AddSink(sink));
  sink->Open();
  ASSERT_TRUE(source->Start());

  TempDirectory folder;
  std::ostringstream command;
  command << "exec ffmpeg -nostdin -loglevel error -re -f lavfi"
          << " -i sine=frequency=1000:sample_rate=8000:duration=3:samples_per_frame=160 -ac 1 -c:a "
          << GetParam().ffmpegCodec << " -packetsize 172 -f rtp \"rtp://127.0.0.1:" << session.GetLocalDataPort()
          << "?localaddr=127.0.0.1\"";
  ASSERT_EQ(0, RunHostCommand(command.str(), folder.Path(), 30000)) << ReadFile(folder.File("host.log"));

  // The buffered end of the tone plays out.
  WaitUntil([&] { return sink->Received().size() >= 2 * 8000 + 4000; });
  source->Close();
  sink->Close();

  const std::vector<short> samples = sink->Received();
  ASSERT_GE(samples.size(), 2u * 8000);
  // Two seconds from the middle, clear of the start.
  const std::vector<short> middle(samples.begin() + 2000, samples.begin() + 2000 + 16000);
  EXPECT_GT(ToneShare(middle, 1000), 0.9);
  EXPECT_LT(ToneShare(middle, 700), 0.1);
  EXPECT_NEAR(Rms(middle), 32768 / 8 / std::sqrt(2.0), 600);

  EXPECT_GE(session.SenderReports(), 1u);
  EXPECT_GT(session.GetPacketsReceived(), 140u);
  EXPECT_EQ(session.MissingBetweenArrivals(), session.GetPacketsLost());
}

INSTANTIATE_TEST_SUITE_P(G711, FfmpegSendsTone,
                         testing::Values(Codec{ &GetTelG711uLaw, "pcm_mulaw" }, Codec{ &GetTelG711ALaw, "pcm_alaw" }));

TEST(FfmpegReceives, TheProjectsToneAndTheCaptureDecodesCleanly)
{
  PeerSession session;
  ASSERT_TRUE(session.Open(Loopback, FreeEvenPorts(2), 0, 0));
  const WORD ours = session.GetLocalDataPort();
  const WORD theirs = FreeEvenPorts(2);
  ASSERT_TRUE(session.SetRemoteSocketInfo(Loopback, theirs, true));

  TempDirectory folder;
  HostProcess capture;
  ASSERT_TRUE(capture.Start("tshark", "tshark -i lo -f \"udp and portrange " + std::to_string(ours) + "-" +
                                          std::to_string(ours + 1) + "\" -w cap.pcapng",
                            folder.Path()));
  ASSERT_TRUE(WaitForLogText(capture, "Capturing on")) << ReadFile(capture.LogFile());

  {
    std::ofstream sdp(folder.File("recv.sdp"));
    sdp << "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=tone\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
        << "m=audio " << theirs << " RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
  }
  HostProcess receiver;
  ASSERT_TRUE(receiver.Start("ffmpeg", "ffmpeg -nostdin -loglevel error -protocol_whitelist file,udp,rtp"
                                       " -localaddr 127.0.0.1 -listen_timeout 2 -i recv.sdp -t 3"
                                       " -f s16le -ar 8000 -ac 1 -y out.raw",
                             folder.Path()));
  ASSERT_TRUE(WaitForHostPort(theirs, folder));

  // Three seconds of tone from a device-paced source through the encoder.
  PSafePtr<ToneSource> source(new ToneSource(3 * 8000));
  source->SetAutoDelete();
  PSafePtr<TelRTPMediaStream> sink(new TelRTPMediaStream(GetTelG711uLaw(), false, session, 50, 250));
  sink->SetAutoDelete();
  PSafePtr<TelMediaPatch> patch(new TelMediaPatch(*source));
  patch->SetAutoDelete();
  ASSERT_TRUE(patch->AddSink(sink));
  sink->Open();
  ASSERT_TRUE(source->Start());
  EXPECT_TRUE(WaitUntil([&] { return !patch->IsThreadRunning(); }));
  EXPECT_TRUE(session.ReportNow());
  EXPECT_TRUE(session.SendBYE());
  source->Close();
  sink->Close();

  EXPECT_TRUE(WaitForExit(receiver)) << ReadFile(receiver.LogFile());
  receiver.Stop();
  capture.Stop();

  const std::string raw = ReadFile(folder.File("out.raw"));
  std::vector<short> samples(raw.size() / 2);
  memcpy(samples.data(), raw.data(), samples.size() * 2);
  ASSERT_GE(samples.size(), 2u * 8000) << ReadFile(receiver.LogFile());
  const std::vector<short> middle(samples.begin() + 2000, samples.begin() + 2000 + 16000);
  EXPECT_GT(ToneShare(middle, 1000), 0.9);
  EXPECT_NEAR(Rms(middle), 8000 / std::sqrt(2.0), 800);

  const std::string decode = "tshark -r cap.pcapng -d udp.port==" + std::to_string(ours) + ",rtp -d udp.port==" +
                             std::to_string(ours + 1) + ",rtcp 2>/dev/null";
  std::string output;
  ASSERT_EQ(0, RunHostCommand(decode + " -Y _ws.malformed -V", folder.Path(), 60000, &output)) << output;
  EXPECT_EQ("", output);
  ASSERT_EQ(0, RunHostCommand(decode + " -q -z expert,error", folder.Path(), 60000, &output)) << output;
  EXPECT_EQ(std::string::npos, output.find("Error")) << output;
  // One pass (tshark takes seconds to start) lists each RTP packet's
  // sequence number and each RTCP packet's types.
  ASSERT_EQ(0, RunHostCommand(decode + " -Y \"rtp or rtcp\" -T fields -e rtp.seq -e rtcp.pt", folder.Path(), 60000,
                              &output));
  int rtpPackets = 0;
  std::string rtcpTypes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos)
      continue;
    if (tab > 0)
      ++rtpPackets;
    rtcpTypes += line.substr(tab + 1) + ",";
  }
  EXPECT_GT(rtpPackets, 140) << output;
  EXPECT_NE(std::string::npos, rtcpTypes.find("200")) << output;
  EXPECT_NE(std::string::npos, rtcpTypes.find("203")) << output;
}

namespace {

// The loopback STUN server is no NAT; this client takes the path for a cone
// NAT, so that it maps its sockets through the server.
class ConeNatClient : public PSTUNClient
{
  public:
    using PSTUNClient::PSTUNClient;
    NatTypes GetNatType(bool) override { return ConeNat; }
    bool IsAvailable() override { return true; }
};

} // namespace

TEST(StunPeer, OpensAMappedPairAndClosingWakesTheReader)
{
  const char * server = std::getenv("PBASE_TEST_STUN");
  if (server == nullptr || *server == '\0')
    GTEST_SKIP() << "PBASE_TEST_STUN is not set: the loopback STUN server runs with the test command";

  // Pairs come from a range of free ports, bound one after the other.
  const WORD pairs = FreeEvenPorts(8);
  PSafePtr<ConeNatClient> stun(new ConeNatClient(server, 0, 0, pairs, static_cast<WORD>(pairs + 7)));
  stun->SetAutoDelete();
  PeerSession session;
  ASSERT_TRUE(session.Open(PIPSocket::Address(), 0, 0, 0, stun));
  EXPECT_EQ(Loopback, session.GetLocalAddress());
  EXPECT_EQ(session.GetLocalDataPort() + 1, session.GetLocalControlPort());
  EXPECT_EQ(0, session.GetLocalDataPort() % 2);

  RTP_DataFrame frame;
  auto blocked = std::async(std::launch::async, [&] { return session.ReadData(frame); });
  EXPECT_EQ(std::future_status::timeout, blocked.wait_for(std::chrono::milliseconds(50)));
  session.Close(true);
  ASSERT_EQ(std::future_status::ready, blocked.wait_for(WaitLimit));
  EXPECT_FALSE(blocked.get());
}
